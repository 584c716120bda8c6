// The real program `orvo` on an X server of its own with the synthetic camera: a resolution
// chosen on the Settings window's Camera page changes the frame the camera pane shows, and the
// choice survives a restart. The camera offers a 4:3 and an 8:3 size; its test pattern, a red
// square as high as a quarter of the frame, is as wide in the pane as the frame is narrow, which
// tells the frame size from the screen.

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window/skin_geometry.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::WriteFileText;
using testing::ChildProcess;
using testing::CommandOutput;
using testing::Screenshot;
using namespace std::chrono_literals;

constexpr auto kLimit = 120s;
constexpr auto kEndLimit = 60s;

// The main window's Settings button (1000).
constexpr int kSettingsX = 175 + 21, kSettingsY = 28 + 21;
// In the Settings window: the Camera tab, and where the pages start (below the tabs).
constexpr int kCameraTabX = 101, kCameraTabY = 24;
constexpr int kPageX = 13, kPageY = 36;
// On the Camera page: "Enter width & height:" and its two edits.
constexpr int kCustomRadioX = 424 + 8, kCustomRadioY = 204 + 10;
constexpr int kCustomWidthX = 442 + 28, kCustomWidthY = 230 + 11;
constexpr int kCustomHeightX = 516 + 28, kCustomHeightY = 230 + 11;

struct Extent {
  int width = 0;
  int height = 0;
};

// The red square's extent in the vision pane, in screen pixels.
Extent SquareInPane(const Screenshot& shot) {
  if (shot.pixels.empty()) return {};
  int left = kVisionView.Right(), right = -1, top = kVisionView.Bottom(), bottom = -1;
  for (int y = kVisionView.y; y < kVisionView.Bottom(); ++y) {
    for (int x = kVisionView.x; x < kVisionView.Right(); ++x) {
      const unsigned char* p = shot.At(x, y);
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) return {};
  return {right - left + 1, bottom - top + 1};
}

class OrvoSettingsTest : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
  }

  void TearDown() override { Stop(); }

  // Starts the program and returns its main window ("0x...").
  std::string StartProgram() {
    auto environment = testing::ProgramEnvironment(s_server->Display(), m_simulator->PortPath(), m_home.Path(),
                                                   m_runtime.Path());
    environment["ORVO_SYNTHETIC_CAMERA"] = "sizes=160x120,320x120;pattern=square;motion=0";
    m_program = std::make_unique<ChildProcess>(std::vector<std::string>{ORVO_PROGRAM}, environment);
    return testing::WaitForWindow(*s_server, *m_program, "Orvodesk - [Untitled]", kLimit, "1024x744");
  }

  void Stop() {
    if (!m_program) return;
    m_program->Signal(SIGTERM);
    const std::optional<int> status = m_program->WaitFor(kEndLimit);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    m_program.reset();
  }

  std::string Xdo(const std::string& arguments) const { return testing::Xdotool(*s_server, arguments); }
  void Click(const std::string& window, int x, int y) const { testing::Click(*s_server, window, x, y); }
  // Replaces an edit's text.
  void TypeInto(const std::string& window, int x, int y, const std::string& text) const {
    Click(window, x, y);
    Xdo("key --clearmodifiers ctrl+a");
    Xdo("type --delay 20 " + text);
  }

  // Waits until the pane shows the square `width` pixels wide (give or take two) and as high as
  // a quarter of the pane.
  bool PaneShowsSquareOfWidth(const std::string& window, int width, Extent* seen) {
    return testing::WaitUntil([&] {
      *seen = SquareInPane(testing::Capture(*s_server, window));
      return std::abs(seen->width - width) <= 2 && std::abs(seen->height - kVisionView.height / 4) <= 2;
    }, kLimit);
  }

  std::unique_ptr<ChildProcess> m_program;
};

TEST_F(OrvoSettingsTest, ResolutionChosenInSettingsChangesThePanesFrameAndSurvivesARestart) {
  // 160 x 120 (preset 5): the square is 30 x 30 frame pixels, a quarter of the pane's height and
  // 3/16 of its width. At 320 x 120 it is half as wide in the pane.
  WriteFileText(m_home.File("orvo.ini"), "[orvo]\r\nCameraResolutionPreset=5\r\n");
  const int narrowWidth = kVisionView.width * 30 / 160, wideWidth = kVisionView.width * 30 / 320;
  std::string window = StartProgram();
  ASSERT_FALSE(window.empty());
  Extent seen;
  ASSERT_TRUE(PaneShowsSquareOfWidth(window, narrowWidth, &seen)) << seen.width << " x " << seen.height;

  Click(window, kSettingsX, kSettingsY);
  const std::string sheet = testing::WaitForWindow(*s_server, *m_program, "Orvodesk Settings", kLimit);
  ASSERT_FALSE(sheet.empty()) << "no Settings window";
  Click(sheet, kCameraTabX, kCameraTabY);
  Click(sheet, kPageX + kCustomRadioX, kPageY + kCustomRadioY);
  TypeInto(sheet, kPageX + kCustomWidthX, kPageY + kCustomWidthY, "320");
  TypeInto(sheet, kPageX + kCustomHeightX, kPageY + kCustomHeightY, "120");
  Xdo("key Return");  // OK
  EXPECT_TRUE(PaneShowsSquareOfWidth(window, wideWidth, &seen)) << seen.width << " x " << seen.height;
  const std::string settings = ReadFileText(m_home.File("orvo.ini"));
  for (const char* line : {"CameraResolutionPreset=7\r\n", "CameraResolutionVariableHorizontal=320\r\n",
                           "CameraResolutionVariableVertical=120\r\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
  }

  Stop();
  window = StartProgram();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(PaneShowsSquareOfWidth(window, wideWidth, &seen)) << "after the restart: " << seen.width << " x "
                                                                 << seen.height;
}

}  // namespace
}  // namespace orvo::app::ui
