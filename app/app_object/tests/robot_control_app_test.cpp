/*
 * Runs CRobotControlApp from start to exit with a shell that has no windows but drives a real
 * CMainDlg on fake parts. Run calls back into TestShell, which registers the dialog, sends it
 * three keys and closes it; the test then reads the recorded titles, key results and parts
 * journal. The runtime and program folders are temporary, so the single-instance check can't meet
 * a copy running outside the test.
 */
#include "app/app_object/robot_control_app.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app/main_window/control_ids.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/tests/fake_parts.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "app/setting.h"
#include "app/app_log.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::TempDir;

// A shell without windows: runs the main window's logic once, recording what it was asked.
class TestShell final : public AppShell {
 public:
  // The application needs the shell in its constructor, so the shell comes first and takes a
  // reference to a pointer that is filled in later.
  TestShell(CRobotControlApp*& app, platform::GuiDispatcher& dispatcher, const std::string& folder)
      : m_app(app), m_dispatcher(dispatcher), m_folder(folder) {}

  std::string ExchangeTitle(std::string title) override {
    titles.push_back(title);
    // After the swap the parameter holds the old caption, which is returned for the caller to put
    // back.
    std::swap(title, m_title);
    return title;
  }
  int RunMainWindow(const std::string& commandLineFile) override {
    testing::RecordingControlHost host(MainWindowLayout());
    testing::ScriptedPrompts prompts;
    CMainDlg dialog(MainDlgEnvironment{host, host, prompts, m_dispatcher, m_folder, false},
                    parts.All(), commandLineFile);
    m_app->SetMainWindow(&dialog);
    dialog.OnInitDialog();
    dialog.OnPaint();
    // kKeyUp is the arrow key, not a release: this call says released (false) but also auto-repeat
    // (true), and must reach the drive as a press.
    arrowTaken = m_app->ProcessArrowKey(ids::kDriveForward, true, kKeyUp, false, true);
    otherKeyTaken = m_app->ProcessArrowKey(ids::kDriveForward, true, 0x41, true, false);
    outsideTaken = m_app->ProcessArrowKey(ids::kDriveForward, false, kKeyUp, true, false);
    dialog.OnClose();
    // The dialog is a local object, so the application's pointer to it has to be cleared before
    // this function returns.
    m_app->SetMainWindow(nullptr);
    return 0;
  }
  void BringMainWindowToFront() override {}

  testing::FakeParts parts;
  std::vector<std::string> titles;
  // Each flag starts at the opposite of the expected result, so a run that never reaches the key
  // calls fails the test.
  bool arrowTaken = false, otherKeyTaken = true, outsideTaken = true;

 private:
  CRobotControlApp*& m_app;
  platform::GuiDispatcher& m_dispatcher;
  std::string m_folder;
  std::string m_title = "previous";
};

TEST(RobotControlAppTest, RunsTheMainWindowUnderTheProductTitleAndRoutesArrowKeys) {
  TempDir runtime, program;
  ::chmod(runtime.Path().c_str(), 0700);
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because setenv may invalidate the pointer from getenv; the optional tells
  // an unset variable from an empty one when it is restored.
  const std::optional<std::string> previousRuntime =
      oldRuntime != nullptr ? std::optional<std::string>(oldRuntime) : std::nullopt;
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  platform::PlainLoopDispatcher dispatcher;
  CRobotControlApp* appPointer = nullptr;
  TestShell shell(appPointer, dispatcher, program.Path());
  CRobotControlApp app(shell, dispatcher, program.Path());
  // Has to be set before Run, because RunMainWindow calls through this pointer.
  appPointer = &app;
  const std::vector<std::string> arguments = {"/data/patrol.rbt"};
  EXPECT_EQ(app.Run(arguments), 0);
  EXPECT_EQ(app.InstanceState(), InstanceCheck::OnlyCopy);
  EXPECT_EQ(app.RunningCopyReport(), "");
  // The first entry sets the product title; the second is the caption that the first exchange
  // returned, put back after the window ended.
  EXPECT_EQ(shell.titles, (std::vector<std::string>{"Orvodesk", "previous"}));
  EXPECT_TRUE(shell.arrowTaken);  // an auto-repeated release counts as pressed
  EXPECT_FALSE(shell.otherKeyTaken);
  EXPECT_FALSE(shell.outsideTaken);
  std::vector<std::string> keys;
  for (const std::string& entry : shell.parts.journal) {
    if (entry.rfind("indicators.OnArrowKey", 0) == 0) keys.push_back(entry);
  }
  // One entry for three calls: the refused keys never reached the indicators part.
  EXPECT_EQ(keys, (std::vector<std::string>{"indicators.OnArrowKey 1105 38 down"}));
  bool opened = false;
  for (const std::string& entry : shell.parts.journal) {
    opened = opened || entry == "behaviors.OpenBehaviorFile /data/patrol.rbt";
  }
  EXPECT_TRUE(opened);
  CSetting::SetIniFile("", "");
  LogSetEnabled(false);
  LogSetFile("");
  if (previousRuntime) {
    ::setenv("XDG_RUNTIME_DIR", previousRuntime->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace orvo::app
