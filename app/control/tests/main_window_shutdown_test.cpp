// The main window's start and end with the real control thread over the robot core on the
// simulator: the thread starts at the first paint and, when the window is closed, ends after
// every other component, joined, with the motors switched off exactly once.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_log.h"
#include "app/control/control_thread.h"
#include "app/control/tests/motor_commands.h"
#include "app/control/tests/stepped_control_timer.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/tests/fake_parts.h"
#include "app/setting.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"
#include "robot/tests/robot_rig.h"

namespace orvo::app {
namespace {

using robot::testing::RobotRig;
using testing::FakeParts;
using testing::MotorsOffCount;
using testing::PartJournal;
using testing::RecordingControlHost;
using testing::ScriptedPrompts;
using testing::SteppedControlTimer;

// The debug window's life, in the components' journal.
class JournalWindow final : public ControlThreadWindow {
 public:
  // The journal is the one the fake parts write to, so the debug window's destruction can be
  // placed in order among the shutdown calls of the other components.
  explicit JournalWindow(PartJournal& journal) : m_journal(journal) {}
  void Create(CControlThread&) override { m_journal.push_back("debugWindow.Create"); }
  void Destroy() override { m_journal.push_back("debugWindow.Destroy"); }

 private:
  PartJournal& m_journal;
};

class MainWindowShutdownTest : public ::testing::Test {
 protected:
  MainWindowShutdownTest() : m_host(MainWindowLayout()) {}
  // The dialog goes first, while the host, prompts and parts it refers to still exist. The
  // settings file and the log are global state, so they are reset to keep one test's temporary
  // folder from reaching the next.
  ~MainWindowShutdownTest() override {
    m_dialog.reset();
    CSetting::SetIniFile("", "");
    LogSetEnabled(false);
    LogSetFile("");
  }

  void SetUp() override { ASSERT_TRUE(m_rig.Ready()); }

  // Puts the real thread among the fake parts. The dialog keeps using the thread, which is a local
  // of the test, so each test resets m_dialog before the thread goes out of scope.
  CMainDlg& Build(CControlThread& thread) {
    MainWindowParts parts = m_parts.All();
    parts.controlThread = &thread;
    m_dialog = std::make_unique<CMainDlg>(
        MainDlgEnvironment{m_host, m_host, m_prompts, m_dispatcher, m_folder.Path(), false}, parts,
        std::string());
    m_host.SetTimerTarget([this](int id) { m_dialog->OnTimer(id); });
    // Ending the dialog on the host runs OnDestroy at once, as the destruction of a real window
    // would follow, so a single OnClose carries the shutdown through to the end of the thread.
    m_host.SetEndDialogAction([this](int) { m_dialog->OnDestroy(); });
    return *m_dialog;
  }

  // The thread must already be in a sleep when this is called, hence AwaitSleeps(1) in the tests.
  // With one sleep begun, a release lets the step run and the second sleep shows that it is over.
  // Called before the first sleep, the wait would be for sleep 1, which begins before any step has
  // run.
  void RunSteps(int count) {
    for (int i = 0; i < count; ++i) {
      const std::size_t sleeps = m_timer.Deadlines().size();
      m_timer.Release();
      ASSERT_TRUE(m_timer.AwaitSleeps(sleeps + 1));
    }
  }

  platform::testing::TempDir m_folder;
  RobotRig m_rig;
  SteppedControlTimer m_timer;
  FakeParts m_parts;
  JournalWindow m_window{m_parts.journal};
  RecordingControlHost m_host;
  ScriptedPrompts m_prompts;
  platform::PlainLoopDispatcher m_dispatcher;
  std::unique_ptr<CMainDlg> m_dialog;
};

TEST_F(MainWindowShutdownTest, CloseThenDestroyEndsTheControlThreadLastAndTheMotorsGoOffOnce) {
  CControlThread thread(m_rig.Robot(), {m_rig.ConfigPath(), &m_timer, &m_window});
  CMainDlg& dialog = Build(thread);
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_FALSE(thread.IsRunning());
  dialog.OnPaint();
  EXPECT_TRUE(thread.IsRunning());
  ASSERT_TRUE(m_timer.AwaitSleeps(1));
  RunSteps(3);
  m_host.AdvanceMs(1000);  // the window's timer goes on beside the steps
  EXPECT_EQ(thread.Steps(), 3u);

  // Start-up entries and motor commands are dropped here, so what follows counts only the
  // shutdown.
  m_parts.journal.clear();
  m_rig.Bus().ClearCommandLog();
  dialog.OnClose();
  EXPECT_EQ(m_host.EndResult(), 0);
  // The whole journal is compared, so an extra, missing or repeated call fails as well as a wrong
  // order. The debug window comes last because the thread destroys it as part of its own end.
  EXPECT_EQ(m_parts.journal, (PartJournal{
      "behaviors.Stop", "behaviors.QuerySaveBehaviors",
      "remote.Shutdown", "vision.CloseVisionCamera", "vision.CloseObstacleCamera",
      "sound.CloseOutput", "vision.UnloadRecognizer", "speech.StopRecognition",
      "speech.DestroyResultsWindow", "email.Stop", "time.Clear", "debugWindow.Destroy"}));
  EXPECT_TRUE(thread.HasEnded());
  EXPECT_EQ(thread.Steps(), 3u);
  EXPECT_FALSE(m_host.IsTimerRunning(CMainDlg::kTimerId));
  // A copy of the log, kept so that its size can be compared after the repeated endings below.
  const std::vector<sim::LoggedCommand> atClose = m_rig.Bus().CommandLog();
  EXPECT_EQ(MotorsOffCount(atClose, 0), 1);
  EXPECT_EQ(MotorsOffCount(atClose, 1), 1);
  EXPECT_EQ(testing::StepReads(atClose), 0);  // no step ran after the stop

  // Neither the window's end nor the thread object's does it again.
  dialog.OnDestroy();
  m_dialog.reset();
  thread.RequestQuitAndJoin();
  EXPECT_EQ(m_rig.Bus().CommandLog().size(), atClose.size());
}

TEST_F(MainWindowShutdownTest, WindowGoneWithoutItsDestructionStillEndsTheThreadAndTheMotors) {
  CControlThread thread(m_rig.Robot(), {m_rig.ConfigPath(), &m_timer, &m_window});
  CMainDlg& dialog = Build(thread);
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.OnPaint();
  ASSERT_TRUE(m_timer.AwaitSleeps(1));
  RunSteps(1);
  m_rig.Bus().ClearCommandLog();
  // Neither OnClose nor OnDestroy was called, so the dialog's destructor alone has to end the
  // thread it started.
  m_dialog.reset();
  EXPECT_TRUE(thread.HasEnded());
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 0), 1);
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 1), 1);
}

TEST_F(MainWindowShutdownTest, ControllingPcNeverStartsTheThreadYetItsEndSwitchesTheMotorsOff) {
  // Cleared before the thread object is made, so that the switch-off by its destructor is the one
  // counted after the block.
  m_rig.Bus().ClearCommandLog();
  {
    CControlThread thread(m_rig.Robot(), {m_rig.ConfigPath(), &m_timer, &m_window});
    // The setting has to be on disk before the dialog starts up; the check of RCType confirms that
    // it was read, without which the rest would prove nothing.
    platform::testing::WriteFileText(m_folder.File("orvo.ini"), "[orvo]\nRCType=2\n");
    CMainDlg& dialog = Build(thread);
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_EQ(dialog.RCType(), 2);
    dialog.OnPaint();
    dialog.OnClose();
    EXPECT_FALSE(thread.HasEnded());  // the window never started it: its owner ends it
    EXPECT_TRUE(m_timer.Deadlines().empty());
    // The dialog is released inside the block, before the thread it points to. The thread's
    // destructor then runs at the closing brace.
    m_dialog.reset();
  }
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 0), 1);
  EXPECT_EQ(MotorsOffCount(m_rig.Bus().CommandLog(), 1), 1);
  EXPECT_EQ(std::count(m_parts.journal.begin(), m_parts.journal.end(), "debugWindow.Create"), 0);
}

}  // namespace
}  // namespace orvo::app
