// The controller debug window on Qt, offscreen, made by the real control thread over the robot
// core on the simulator (a stepped timer runs the steps): its widgets from the table, and both
// directions of each binding.

#include "app/ui/controller_debug_view.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/control/control_thread.h"
#include "app/control/controller_debug_dlg.h"
#include "app/control/controller_debug_layout.h"
#include "app/control/tests/stepped_control_timer.h"
#include "app/ui/controller_debug_window.h"
#include "robot/robot.h"
#include "robot/tests/robot_rig.h"

namespace orvo::app::ui {
namespace {

using robot::testing::RigOptions;
using robot::testing::RobotRig;
namespace ids = debug_ids;

// Drives the real control thread one released step at a time. The thread is declared last because
// it uses the robot, the timer and the window by reference or pointer, and so must end before
// them.
class ControllerDebugViewTest : public ::testing::Test {
 protected:
  // The rig is built first, since the window takes the path of the configuration from it.
  explicit ControllerDebugViewTest(std::string config = "[debug]\nshow_control_dlg=1\n")
      : m_rig(RigOptions{std::move(config)}), m_window(m_rig.ConfigPath()) {}

  void SetUp() override {
    ASSERT_TRUE(m_rig.Ready());
    m_thread = std::make_unique<CControlThread>(
        m_rig.Robot(), ControlThreadOptions{m_rig.ConfigPath(), &m_timer, &m_window});
    m_thread->Start();
    ASSERT_NE(m_window.View(), nullptr);
    // The thread is now waiting at the timer with no step done, so the step counts in the tests
    // start from 0.
    ASSERT_TRUE(m_timer.AwaitSleeps(1));
  }
  void TearDown() override { m_thread.reset(); }

  template <typename T>
  T* Control(int id) const {
    return m_window.View()->findChild<T*>(QStringLiteral("control-%1").arg(id));
  }

  // One control step, then the window's refresh.
  void StepAndRefresh() {
    // Counted before the release: the thread may sleep again at once, and a count taken later
    // could wait for a sleep that never comes. One sleep more than before means that the released
    // step has finished.
    const std::size_t sleeps = m_timer.Deadlines().size();
    m_timer.Release();
    ASSERT_TRUE(m_timer.AwaitSleeps(sleeps + 1));
    // Called directly instead of by a running timer, so the test decides when the window reads the
    // report.
    m_window.Dialog()->OnTimer(CControllerDebugDlg::kTimerId);
  }

  RobotRig m_rig;
  testing::SteppedControlTimer m_timer;
  ControllerDebugWindow m_window;
  std::unique_ptr<CControlThread> m_thread;
};

TEST_F(ControllerDebugViewTest, WindowIsBuiltFromItsTableShownAtItsPlace) {
  ControllerDebugView& view = *m_window.View();
  EXPECT_TRUE(view.isVisible());
  EXPECT_FALSE(view.isModal());
  EXPECT_EQ(view.parentWidget(), nullptr);
  EXPECT_EQ(view.windowTitle(), QStringLiteral("Controller Debug Window"));
  EXPECT_EQ(view.pos(), QPoint(800, 0));
  EXPECT_EQ(view.size(), QSize(kControllerDebugWidth, kControllerDebugHeight));
  QStringList labels;
  for (const QLabel* label : view.findChildren<QLabel*>()) labels << label->text();
  // The order of the found labels follows the building of the window; sorting makes the comparison
  // independent of it.
  labels.sort();
  EXPECT_EQ(labels, (QStringList{"Active Controller", "Controller Info", "Controller Parameters",
                                 "Parameter Value"}));
  for (const ControlSpec& spec : ControllerDebugLayout()) {
    const QWidget* widget = Control<QWidget>(spec.id);
    ASSERT_NE(widget, nullptr) << spec.id;
    EXPECT_EQ(widget->geometry(), QRect(spec.rect.x, spec.rect.y, spec.rect.width, spec.rect.height));
  }
  EXPECT_EQ(Control<QPushButton>(ids::kChangeParamValue)->text(), QStringLiteral("Change Param Value"));
  EXPECT_TRUE(Control<QPlainTextEdit>(ids::kControllerInfo)->isReadOnly());
  EXPECT_EQ(Control<QComboBox>(ids::kActiveController)->count(), 12);
  // -1 is Qt's index for no selection: no step has run, so there is no controller to show yet.
  EXPECT_EQ(Control<QComboBox>(ids::kActiveController)->currentIndex(), -1);
}

TEST_F(ControllerDebugViewTest, ReportShowsInTheWindowAndTheUsersChoicesReachTheSteps) {
  // The speed is positive here, so the negative one typed below can be told apart from it by its
  // sign.
  ASSERT_EQ(m_rig.Robot().MoveVW(20.0, 0.0), robot::RS_SUCCESS);
  StepAndRefresh();
  auto* combo = Control<QComboBox>(ids::kActiveController);
  auto* list = Control<QListWidget>(ids::kControllerParameters);
  EXPECT_EQ(combo->currentText(), QStringLiteral("move_vw"));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("v,w"));
  // The report's CR LF line ends are line breaks on screen.
  EXPECT_TRUE(Control<QPlainTextEdit>(ids::kControllerInfo)
                  ->toPlainText()
                  .startsWith(QStringLiteral("** Odometry Inputs **\nposL:  ")));

  // A tuning value typed and confirmed with Enter, then the button.
  list->setCurrentRow(0);
  auto* value = Control<QLineEdit>(ids::kParameterValue);
  value->setText(QStringLiteral("-10,0"));
  value->setFocus();
  // Sent straight to the edit, so the test does not depend on the window system delivering keys to
  // an offscreen window.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(value, &enter);
  StepAndRefresh();
  // The robot was told to go forwards, so a negative left speed proves that the typed value
  // reached the step.
  EXPECT_LT(m_rig.Robot().GetState().vL, 0.0);
  value->setText(QStringLiteral("15,0"));
  Control<QPushButton>(ids::kChangeParamValue)->click();
  StepAndRefresh();
  // The sign turns back without a second Enter, which shows that the button delivers the value by
  // itself.
  EXPECT_GT(m_rig.Robot().GetState().vL, 0.0);

  // The user's choice of controller; the logic's own selections are not taken for one.
  const int rotate = combo->findText(QStringLiteral("rotate"));
  combo->setCurrentIndex(rotate);
  // Setting the index from code does not send this signal, as Qt keeps it for choices made by the
  // user. The test has to send it by hand to stand for one.
  emit combo->activated(rotate);
  StepAndRefresh();
  EXPECT_EQ(m_rig.Robot().GetControlReport().controllerName, "rotate");
  EXPECT_EQ(combo->currentText(), QStringLiteral("rotate"));
  EXPECT_TRUE(m_window.View()->Controls().UnknownIds().empty());
}

TEST_F(ControllerDebugViewTest, CloseBoxHidesTheWindowWhileTheStepsGoOnWithoutReports) {
  StepAndRefresh();
  const std::uint64_t reported = m_rig.Robot().GetControlReport().step;
  EXPECT_GT(reported, 0u);
  m_window.View()->close();
  EXPECT_NE(m_window.View(), nullptr);
  EXPECT_FALSE(m_window.View()->isVisible());
  StepAndRefresh();
  StepAndRefresh();
  // One step before the close and two after it make three, so the hidden window does not hold the
  // thread up.
  EXPECT_EQ(m_thread->Steps(), 3u);
  // Still the number of the first step, because the two later ones left the report as it was.
  EXPECT_EQ(m_rig.Robot().GetControlReport().step, reported);  // no report while hidden
}

class HiddenControllerDebugViewTest : public ControllerDebugViewTest {
 protected:
  // An empty configuration leaves out the switch that the base fixture sets.
  HiddenControllerDebugViewTest() : ControllerDebugViewTest("") {}
};

TEST_F(HiddenControllerDebugViewTest, WithoutTheSwitchTheWindowExistsButStaysHidden) {
  EXPECT_FALSE(m_window.View()->isVisible());
  StepAndRefresh();
  // A step has run by now, so 0 means that it wrote no report, not that nothing happened.
  EXPECT_EQ(m_rig.Robot().GetControlReport().step, 0u);
  // Joining makes sure that the thread's own clean-up is over before the view is asked for.
  m_thread->RequestQuitAndJoin();
  EXPECT_EQ(m_window.View(), nullptr);  // destroyed with the thread's end
}

}  // namespace
}  // namespace orvo::app::ui
