// The controller debug window's logic on the recording host over the robot core on the
// simulator; the test runs the control steps itself, as the control thread would.

#include "app/control/controller_debug_dlg.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/control/controller_debug_layout.h"
#include "app/tests/recording_control_host.h"
#include "robot/controllers/motion_controller.h"
#include "robot/robot.h"
#include "robot/tests/robot_rig.h"

namespace orvo::app {
namespace {

using robot::testing::RigOptions;
using robot::testing::RobotRig;
using testing::RecordingControlHost;
namespace ids = debug_ids;

// With 1 the dialog's OnInitDialog shows the window and returns true; HiddenControllerDebugDlgTest
// covers 0.
constexpr const char* kShown = "[debug]\nshow_control_dlg=1\n";

class ControllerDebugDlgTest : public ::testing::Test {
 protected:
  explicit ControllerDebugDlgTest(std::string config = kShown)
      : m_rig(RigOptions{std::move(config)}), m_host(ControllerDebugLayout()) {}

  void SetUp() override {
    ASSERT_TRUE(m_rig.Ready());
    // The recording host fills the first two places of the environment. The dialog gets the path
    // of the rig's own configuration file, which is how the fixture's config text decides whether
    // it shows. The callback only appends to m_reportWanted and changes nothing in the robot core,
    // so Step has to act on the last entry.
    m_dialog = std::make_unique<CControllerDebugDlg>(ControllerDebugEnvironment{
        m_host, m_host, m_rig.Robot(), [this](bool wanted) { m_reportWanted.push_back(wanted); },
        m_rig.ConfigPath()});
    // The target calls through m_dialog, so it is set after the dialog exists and before
    // OnInitDialog runs.
    m_host.SetTimerTarget([this](int id) { m_dialog->OnTimer(id); });
  }

  // One control step, with a report while the window wants one, then the window's refresh.
  robot::RobotState Step() {
    // The last request counts, and having none yet counts as no. With a null report pointer
    // m_report keeps the text of the last step that was asked for one.
    const bool wanted = !m_reportWanted.empty() && m_reportWanted.back();
    const robot::RobotState state = m_rig.Step(RobotRig::kStepMs, wanted ? &m_report : nullptr);
    // One full refresh period passes after the step, so the expectations that follow a Step see
    // the window's controls already updated from it.
    m_host.AdvanceMs(CControllerDebugDlg::kRefreshPeriodMs);
    return state;
  }

  std::vector<std::string> Items(int id) const { return m_host.Find(id)->items; }
  std::string Selected(int id) const { return m_host.GetText(id); }

  // The user picks an entry, as the toolkit reports a choice.
  void ChooseController(const std::string& name) {
    // The index comes from the items the dialog itself filled in, so OnInitDialog must have run
    // and the name must be in the list; an unknown name would give the index one past the last
    // item.
    const std::vector<std::string> names = Items(ids::kActiveController);
    const auto index = std::find(names.begin(), names.end(), name) - names.begin();
    m_host.SetSelection(ids::kActiveController, static_cast<int>(index));
    m_dialog->OnSelChangeController();
  }

  RobotRig m_rig;
  RecordingControlHost m_host;
  std::unique_ptr<CControllerDebugDlg> m_dialog;
  std::vector<bool> m_reportWanted;
  std::string m_report;
};

class HiddenControllerDebugDlgTest : public ControllerDebugDlgTest {
 protected:
  HiddenControllerDebugDlgTest() : ControllerDebugDlgTest("[debug]\nshow_control_dlg=0\n") {}
};

TEST_F(ControllerDebugDlgTest, ShownWindowStandsAtItsPlaceWithEveryControllerName) {
  EXPECT_TRUE(m_dialog->OnInitDialog());
  EXPECT_TRUE(m_host.IsWindowVisible());
  EXPECT_EQ(m_host.Title(), "Controller Debug Window");
  EXPECT_EQ(m_host.Position(), std::make_pair(800, 0));
  EXPECT_EQ(m_reportWanted, std::vector<bool>{true});
  std::vector<std::string> names;
  // GetNameByIndex ends the loop with a null pointer after the last name. The separate count of 12
  // keeps the list comparison from passing on two empty lists.
  for (int i = 0; const char* name = robot::MotionController::GetNameByIndex(i); ++i) names.push_back(name);
  EXPECT_EQ(names.size(), 12u);
  EXPECT_EQ(Items(ids::kActiveController), names);
  EXPECT_EQ(m_host.GetSelection(ids::kActiveController), -1);
  EXPECT_TRUE(m_host.UnknownIds().empty());
}

TEST_F(HiddenControllerDebugDlgTest, HiddenWindowWantsNoReportsAndShowsNothingWhileTheStepsRun) {
  EXPECT_FALSE(m_dialog->OnInitDialog());
  EXPECT_FALSE(m_host.IsWindowVisible());
  EXPECT_EQ(m_reportWanted, std::vector<bool>{false});
  ASSERT_EQ(m_rig.Robot().MoveVW(20.0, 0.0), robot::RS_SUCCESS);
  for (int i = 0; i < 3; ++i) Step();
  // The steps themselves succeed, so the empty controls below come from the hidden window and not
  // from a robot that stands still.
  EXPECT_TRUE(m_rig.LastStepResult());
  EXPECT_EQ(m_host.GetSelection(ids::kActiveController), -1);
  EXPECT_EQ(m_host.GetText(ids::kControllerInfo), "");
}

TEST_F(ControllerDebugDlgTest, ShowsTheRunningControllerItsReportAndItsTuningNames) {
  m_dialog->OnInitDialog();
  Step();  // nothing runs
  EXPECT_EQ(m_dialog->ShownController(), "");
  EXPECT_EQ(m_host.GetSelection(ids::kActiveController), -1);

  ASSERT_EQ(m_rig.Robot().MoveVW(20.0, 0.0), robot::RS_SUCCESS);
  Step();
  EXPECT_EQ(m_dialog->ShownController(), "move_vw");
  EXPECT_EQ(Selected(ids::kActiveController), "move_vw");
  EXPECT_EQ(Items(ids::kControllerParameters), (std::vector<std::string>{"v,w", "v,w,av,aw"}));
  const std::string info = m_host.GetText(ids::kControllerInfo);
  // Step passed &m_report because the last request was true, so the window's text can be compared
  // with what the step wrote.
  EXPECT_EQ(info, m_report);  // the report of the last step, as the step wrote it
  EXPECT_EQ(info.rfind("** Odometry Inputs **\r\nposL:  ", 0), 0u);

  // A refresh without a newer step changes nothing; the chosen tuning name stays chosen.
  m_host.SetSelection(ids::kControllerParameters, 1);
  // Clearing the journal first leaves only the calls of the next refresh in it. Time advances here
  // without a step of the rig, so that refresh finds the same report as before.
  m_host.ClearJournal();
  m_host.AdvanceMs(CControllerDebugDlg::kRefreshPeriodMs);
  EXPECT_TRUE(m_host.Journal().empty());
  Step();
  // The newer step brings a new report but the same controller. Entry 1, "v,w,av,aw", must
  // survive, which a refill of the list on every refresh would put at risk.
  EXPECT_EQ(m_host.GetSelection(ids::kControllerParameters), 1);

  // Once the command has ended, the choice and the list are cleared; the last report stays.
  ASSERT_TRUE(m_rig.StepUntilCompletion(200));
  // StepUntilCompletion drives only the rig and leaves the host's clock alone, so this extra Step
  // is needed for the window to refresh after the command's end.
  Step();
  EXPECT_EQ(m_dialog->ShownController(), "");
  EXPECT_EQ(m_host.GetSelection(ids::kActiveController), -1);
  EXPECT_TRUE(Items(ids::kControllerParameters).empty());
  EXPECT_FALSE(m_host.GetText(ids::kControllerInfo).empty());
}

TEST_F(ControllerDebugDlgTest, ChoosingAControllerIsQueuedForTheNextStepAndOnlyWhileOneRuns) {
  m_dialog->OnInitDialog();
  Step();
  ChooseController("goto_xy");  // nothing runs: the choice changes nothing
  ASSERT_EQ(m_rig.Robot().MoveVW(20.0, 0.0), robot::RS_SUCCESS);
  Step();
  // The earlier choice of goto_xy was dropped, not kept for later: the command that starts
  // afterwards runs its own controller.
  EXPECT_EQ(m_dialog->ShownController(), "move_vw");

  // The handler only queues the change. The report still names move_vw until the next Step applies
  // it, and the same Step's refresh then shows rotate.
  ChooseController("rotate");
  EXPECT_EQ(m_rig.Robot().GetControlReport().controllerName, "move_vw");  // not before a step
  Step();
  EXPECT_EQ(m_rig.Robot().GetControlReport().controllerName, "rotate");
  EXPECT_EQ(m_dialog->ShownController(), "rotate");
  EXPECT_EQ(Selected(ids::kActiveController), "rotate");
}

TEST_F(ControllerDebugDlgTest, ChangeParamValueQueuesTheValueForTheRunningController) {
  m_dialog->OnInitDialog();
  ASSERT_EQ(m_rig.Robot().MoveVW(20.0, 0.0), robot::RS_SUCCESS);
  Step();
  ASSERT_EQ(m_dialog->ShownController(), "move_vw");
  // A forward command gives a positive left wheel velocity, the baseline against which the refused
  // and the accepted values are told apart by sign.
  EXPECT_GT(Step().vL, 0.0);

  // Each case lacks one thing: no tuning name chosen, or no value typed. The first and last differ
  // only in the way in, the button or OnOK, since both must refuse alike.
  struct Case {
    int parameter;      // -1: none chosen
    const char* value;
    bool useEnter;
  } refused[] = {{-1, "-10,0", false}, {0, "", false}, {-1, "-10,0", true}};
  for (const Case& c : refused) {
    m_host.SetSelection(ids::kControllerParameters, c.parameter);
    m_host.SetText(ids::kParameterValue, c.value);
    c.useEnter ? m_dialog->OnOK() : m_dialog->OnCommand(ids::kChangeParamValue);
    // Had "-10,0" been queued, this step would drive backwards and vL would turn negative; a vL
    // still above zero shows that nothing reached the controller.
    EXPECT_GT(Step().vL, 0.0) << c.parameter << " '" << c.value << "'";
  }

  m_host.SetSelection(ids::kControllerParameters, 0);  // "v,w"
  m_host.SetText(ids::kParameterValue, "-10,0");
  m_dialog->OnOK();
  EXPECT_LT(Step().vL, 0.0);  // the next step drives backwards
}

TEST_F(ControllerDebugDlgTest, CloseBoxHidesTheWindowAndTheStepsGoOnWithoutReports) {
  m_dialog->OnInitDialog();
  ASSERT_EQ(m_rig.Robot().MoveVW(20.0, 0.0), robot::RS_SUCCESS);
  Step();
  m_dialog->OnCancel();
  EXPECT_FALSE(m_host.IsWindowVisible());
  // Closing adds one request, false, after the true from OnInitDialog. From here Step passes a
  // null report pointer.
  EXPECT_EQ(m_reportWanted, (std::vector<bool>{true, false}));
  EXPECT_TRUE(m_host.IsTimerRunning(CControllerDebugDlg::kTimerId));  // not destroyed
  Step();
  EXPECT_TRUE(m_rig.LastStepResult());

  m_dialog->OnDestroy();
  EXPECT_FALSE(m_host.IsTimerRunning(CControllerDebugDlg::kTimerId));
  // Only the last entry is checked, so OnDestroy may repeat the false that OnCancel already sent.
  EXPECT_EQ(m_reportWanted.back(), false);
}

}  // namespace
}  // namespace orvo::app
