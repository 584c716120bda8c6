#pragma once
// Cameras, graphs and pixel checks shared by the tests of the library's parts.

#include "capture/capture_graph.h"
#include "capture/ffmpeg_source.h"
#include "capture/synthetic_camera.h"
#include "capture/tests/virtual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vidgrab::test {

inline const std::string kClipPath = std::string(ORVO_TESTDATA_DIR) + "/video/tree.avi";

// A synthetic camera ("synthetic:0") and the clip camera ("clip:tree"), both run free (not live)
// unless the synthetic settings say realtime=1.
class TestCatalog final : public DeviceCatalog {
 public:
  explicit TestCatalog(std::string syntheticSettings) : m_settings(std::move(syntheticSettings)) {}

  std::vector<DeviceInfo> list() override {
    return {{"Synthetic Camera", "synthetic:0"}, {"Clip Camera", "clip:tree"}};
  }

  std::unique_ptr<FrameSource> open(const char* name, const OpenRequest& request,
                                    std::shared_ptr<CaptureClock> clock,
                                    std::string& error) override {
    const std::string wanted = name ? name : "synthetic:0";
    if (wanted == "clip:tree") return FfmpegSource::openClip(kClipPath, false, clock, error);
    if (wanted != "synthetic:0") {
      error = "no such device";
      return nullptr;
    }
    auto options = parseSyntheticOptions(m_settings, error);
    if (!options) return nullptr;
    auto camera = std::make_unique<SyntheticCamera>(*options, request, clock);
    lastSynthetic = camera.get();
    return camera;
  }

  SyntheticCamera* lastSynthetic = nullptr;

 private:
  std::string m_settings;
};

using OutputFactory =
    std::function<std::unique_ptr<OutputFile>(const std::string& path, std::string& error)>;

struct TestGraph {
  explicit TestGraph(const std::string& syntheticSettings, OutputFactory createOutput = nullptr)
      : clock(std::make_shared<VirtualClock>()),
        catalog(std::make_shared<TestCatalog>(syntheticSettings)) {
    CaptureEnvironment environment;
    environment.clock = clock;
    environment.devices = catalog;
    environment.eventWaitUs = 0;
    if (createOutput) environment.createOutput = createOutput;
    graph = std::make_unique<CCaptureGraph>(std::move(environment));
  }

  // checkEvent until it reports something (real time, at most 60 s); 0 when nothing came.
  int awaitEvent() {
    for (int i = 0; i < 60000; ++i) {
      if (const int event = graph->checkEvent()) return event;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }

  // Real time, at most 20 s, until the synthetic camera has stalled.
  bool awaitStall() {
    for (int i = 0; i < 20000; ++i) {
      if (catalog->lastSynthetic && catalog->lastSynthetic->stalled()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::shared_ptr<VirtualClock> clock;
  std::shared_ptr<TestCatalog> catalog;
  std::unique_ptr<CCaptureGraph> graph;
};

// A fresh folder under the test's temporary directory.
inline std::filesystem::path scratchDir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : test) {
    if (c == '/') c = '_';
  }
  const auto dir = std::filesystem::temp_directory_path() / "vidgrab-tests" / (test + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

struct Bgr {
  int b, g, r;
};

// Pixel (x, y) of a bottom-up frame, y counted from the top of the picture.
inline Bgr pixelAt(const std::vector<uint8_t>& frame, int height, int stride, int x, int y) {
  const uint8_t* p = frame.data() + size_t(height - 1 - y) * stride + size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

inline bool near(Bgr actual, Bgr expected, int tolerance) {
  return std::abs(actual.b - expected.b) <= tolerance &&
         std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.r - expected.r) <= tolerance;
}

}  // namespace vidgrab::test
