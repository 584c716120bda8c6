/*
 * Gives the camera tests their frames and a CCameraVisionEnvironment that runs without a main
 * window. The fixture registers both settings pages on an ini file in a temporary folder and keeps
 * a test's switches as public members. Environment() wraps the engine, recognition, avoiding and
 * avoidance members in lambdas that read them at each call, so a test can change them after the
 * component is built. Those lambdas and references point into the fixture, which must therefore
 * outlive the CCameraVision made from it.
 */
#pragma once
// A camera component on a plain message loop, with the pages, prompts and settings file a test
// needs; frames and engines for the detection tests.

#include <cstdlib>
#include <memory>
#include <string>

#include "app/camera/camera_vision.h"
#include "app/recognition/recognizer_binding.h"
#include "app/setting.h"
#include "app/tests/scripted_prompts.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/text_file.h"
#include "platform/tests/temp_dir.h"
#include "testsupport/image_files.h"
#include "vision/motion_detector.h"
#include "vision/obstacle_detector.h"

namespace orvo::app::testing {

// A 24-bit frame from an image file of the test data.
inline CDib24Bitmap LoadFrame(const std::string& relative) {
  CDib24Bitmap frame;
  const auto pixels = testsupport::LoadRgb(testsupport::TestDataPath(relative));
  // An image that cannot be loaded gives an empty frame and no failure of its own, so a wrong path
  // shows up later as a frame of the wrong size.
  if (!pixels) return frame;
  frame.Create(pixels->width, pixels->height);
  for (int y = 0; y < pixels->height; ++y) {
    std::uint8_t* out = frame.TopRow(y);
    const std::uint8_t* in = pixels->rgb.data() + static_cast<std::size_t>(y) * pixels->width * 3;
    for (int x = 0; x < pixels->width; ++x) {
      // The loaded pixels are R, G, B and the frame stores B, G, R, so the outer two bytes change
      // places.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return frame;
}

// Paints columns x0 to x1 - 1 and rows y0 to y1 - 1. Nothing is clipped, so the rectangle must lie
// inside the frame.
inline void Fill(CDib24Bitmap& frame, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p = frame.TopRow(y) + 3 * x;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

// The synthetic camera alone, whatever else the machine has.
inline std::vector<CaptureDeviceName> SyntheticCameras() {
  std::vector<CaptureDeviceName> kept;
  for (const CaptureDeviceName& device : ListCaptureDevices()) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test on the device name; the display name is not looked at.
    if (device.deviceName.rfind("synthetic", 0) == 0) kept.push_back(device);
  }
  return kept;
}

// Sets an environment variable for its life.
class ScopedEnv {
 public:
  // A null value removes the variable for the object's life. The name pointer is kept as it is, so
  // it must stay valid until the destructor has used it.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

class CameraFixture {
 public:
  explicit CameraFixture(CaptureDeviceLister lister = ListCaptureDevices)
      : m_page(&m_deviceMap, std::move(lister)) {
    // The file is set on the class and not on an object: with two fixtures alive, the one built
    // last decides which file is in use.
    CSetting::SetIniFile(m_dir.File("orvo.ini"), "Settings");
    m_page.RegisterSettings(m_settings);
    m_sight.RegisterSettings(m_settings);
  }
  ~CameraFixture() { CSetting::SetIniFile("", ""); }

  CameraVisionEnvironment Environment() {
    return CameraVisionEnvironment{m_dispatcher, m_prompts, [this](const void* variable) { m_settings.Save(variable); }, m_page, m_sight.Settings(),
                                   [this]() -> const RecognizerFunctions* { return m_engine; },
                                   [this] { return m_recognitionOn; }, [] { return false; },
                                   [this] { return m_avoiding.load(); }, [this] { return m_avoidanceOn; },
                                   nullptr, nullptr, nullptr, nullptr, {}, {}, {}, nullptr};
  }
  std::string SettingsText() const { return platform::ReadWholeFile(m_dir.File("orvo.ini")).text; }

  platform::testing::TempDir m_dir;
  platform::PlainLoopDispatcher m_dispatcher;
  testing::ScriptedPrompts m_prompts;
  CSettingsRegistry m_settings;
  // Declared before m_page, which is built with its address and is destroyed first.
  CameraDeviceMap m_deviceMap;
  CCameraPrefsPpg m_page;
  CRecognitionPrefsPpg m_sight;
  const RecognizerFunctions* m_engine = nullptr;
  bool m_recognitionOn = true;
  std::atomic<bool> m_avoiding{false};
  bool m_avoidanceOn = false;
};

}  // namespace orvo::app::testing
