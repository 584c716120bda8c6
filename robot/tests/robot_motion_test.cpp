// The robot moves, turns and goes to points: commands through the robot core, the control
// step, the hardware layer and the serial line to the motor-board simulator, on a virtual clock.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "robot/controllers/motion_controller.h"
#include "robot/tests/robot_rig.h"
#include "sim/wire_protocol.h"

namespace orvo::robot {
namespace {

using testing::RobotRig;

constexpr double kDeg = std::numbers::pi / 180.0;

double Wrapped(double angle) { return std::remainder(angle, 2.0 * std::numbers::pi); }

// How many SetVelocity requests reached the boards since the log was cleared.
int VelocityCommands(sim::BoardBus& bus) {
  int count = 0;
  for (const sim::LoggedCommand& entry : bus.CommandLog()) {
    if (entry.opcode == sim::wire::kSetVelocity) count += 1;
  }
  return count;
}

class RobotMotionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_rig.Ready()); }

  RobotRig m_rig;
};

// ---- the motion table ---------------------------------------------------------------------------

struct MotionCase {
  const char* name;
  std::function<RobotStatus(CRobot&)> command;
  double x, y, theta;  // expected end pose [cm, cm, deg]
  double positionTolerance;  // [cm]
  double headingTolerance;   // [deg]; negative: the heading is not checked
};

// Move and goto_xy stop closer than 3 cm to the point (or once past it); rotate within 2
// degrees of 1.0111 x the angle. The wheels then stop at 70 cm/s^2 from at most the minimum
// speed, which adds well under a centimetre or a degree.
const MotionCase kMotions[] = {
    {"forward 100 cm", [](CRobot& r) { return r.Move(100); }, 100, 0, 0, 3.5, 1.0},
    {"backward 30 cm", [](CRobot& r) { return r.Move(-30); }, -30, 0, 0, 3.5, 1.0},
    {"turn left 90 degrees", [](CRobot& r) { return r.Rotate(90); }, 0, 0, 91.0, 0.5, 2.5},
    {"turn right 90 degrees", [](CRobot& r) { return r.Rotate(-90); }, 0, 0, -91.0, 0.5, 2.5},
    {"turn left 200 degrees", [](CRobot& r) { return r.Rotate(200); }, 0, 0, 202.2, 0.5, 2.5},
    {"point straight ahead", [](CRobot& r) { return r.GotoXY(80, 0, 0, 0); }, 80, 0, 0, 3.5, 1.0},
    {"point ahead to the left", [](CRobot& r) { return r.GotoXY(120, 60, 0, 0); }, 120, 60, -1,
     5.0, -1},
    {"point to the right", [](CRobot& r) { return r.GotoXY(60, -80, 15, 40); }, 60, -80, -1, 5.0,
     -1},
    {"point behind, turning round", [](CRobot& r) { return r.GotoXY(-60, 10, 0, 0); }, -60, 10,
     -1, 5.0, -1},
    {"point in the odometry frame", [](CRobot& r) { return r.GotoXYAbs(50, 30); }, 50, 30, -1,
     5.0, -1},
};

TEST_F(RobotMotionTest, MotionTable) {
  for (const MotionCase& motion : kMotions) {
    SCOPED_TRACE(motion.name);
    RobotRig rig;
    ASSERT_TRUE(rig.Ready());
    ASSERT_EQ(motion.command(rig.Robot()), RS_SUCCESS);
    ASSERT_TRUE(rig.StepUntilCompletion(3000));
    // A few steps more: nothing else arrives, and the wheels have been told to stop.
    for (int i = 0; i < 20; ++i) rig.Step();
    const auto completions = rig.Notices().Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].status, RS_SUCCESS);
    EXPECT_NE(completions[0].sequence, 0u);
    EXPECT_EQ(rig.LeftTarget(), 0);
    EXPECT_EQ(rig.RightTarget(), 0);

    double x = 0.0, y = 0.0, theta = 0.0;
    rig.Robot().GetPose(&x, &y, &theta);
    EXPECT_NEAR(x, motion.x, motion.positionTolerance);
    EXPECT_NEAR(y, motion.y, motion.positionTolerance);
    if (motion.headingTolerance >= 0) {
      EXPECT_NEAR(Wrapped(theta - motion.theta * kDeg), 0.0, motion.headingTolerance * kDeg);
    }
    const RobotState state = rig.Robot().GetState();
    EXPECT_EQ(state.status, RS_IDLE);
    EXPECT_EQ(state.controller, nullptr);
    EXPECT_EQ(state.owner.priority, 0u);
  }
}

TEST_F(RobotMotionTest, MoveDrivesAtTheFixedSpeedThenSlowsDown) {
  m_rig.Robot().m_speeds.fixedLinear = 15.0;
  ASSERT_EQ(m_rig.Robot().Move(120), RS_SUCCESS);
  double fastest = 0.0;
  double slowestNearEnd = 1e9;
  while (m_rig.Notices().CompletionCount() == 0) {
    const RobotState state = m_rig.Step();
    ASSERT_TRUE(m_rig.LastStepResult());
    const double v = (state.curVelL + state.curVelR) * 0.5;
    fastest = std::max(fastest, v);
    if (state.x > 110.0 && state.status == RS_EXECUTING) slowestNearEnd = std::min(slowestNearEnd, v);
    ASSERT_LT(state.timeStamp, 20000u + 1000u);
  }
  EXPECT_NEAR(fastest, 15.0, 0.1);
  // Within the last 10 cm it asks for the minimum speed of 5 cm/s.
  EXPECT_NEAR(slowestNearEnd, 5.0, 0.6);
}

TEST_F(RobotMotionTest, ManualDrive) {
  // MoveVW(0, 0) at rest: done at once, nothing sent to the wheels.
  m_rig.Bus().ClearCommandLog();
  ASSERT_EQ(m_rig.Robot().MoveVW(0, 0), RS_SUCCESS);
  m_rig.Step();
  ASSERT_EQ(m_rig.Notices().CompletionCount(), 1u);
  EXPECT_EQ(m_rig.Notices().Completions()[0].status, RS_SUCCESS);
  EXPECT_EQ(VelocityCommands(m_rig.Bus()), 0);

  // A drive at 20 cm/s and 10 deg/s ends once the wheels run at them; the robot drives on.
  ASSERT_EQ(m_rig.Robot().MoveVW(20, 10), RS_SUCCESS);
  ASSERT_TRUE(m_rig.StepUntilCompletion(200));
  RobotState state = m_rig.Robot().GetState();
  EXPECT_NEAR((state.curVelL + state.curVelR) * 0.5, 20.0, 0.5);
  EXPECT_NEAR((state.curVelR - state.curVelL) / state.wheelBase, 10 * kDeg, 0.5 * kDeg);
  const double x = state.x;
  for (int i = 0; i < 10; ++i) m_rig.Step();
  EXPECT_GT(m_rig.Robot().GetState().x, x + 1.0);

  // MoveVW(0, 0) brings it to rest and ends once both wheels are near 0.
  ASSERT_EQ(m_rig.Robot().MoveVW(0, 0), RS_SUCCESS);
  ASSERT_TRUE(m_rig.StepUntilCompletion(200));
  state = m_rig.Robot().GetState();
  EXPECT_LT(std::fabs(state.curVelL), 0.5);
  EXPECT_LT(std::fabs(state.curVelR), 0.5);
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 3u);
}

// A stop a few milliseconds after a start (a click, a drive packet and its stop): the wheels'
// profiles are still within the stop's tolerance of 0, but the boards head for the start's
// speed. The stop reaches them, and the robot stands still afterwards.
TEST_F(RobotMotionTest, AStopRightAfterAStartReachesTheBoards) {
  for (const std::uint32_t delayMs : {1u, 2u, 4u, 6u}) {
    SCOPED_TRACE(delayMs);
    RobotRig rig;
    ASSERT_TRUE(rig.Ready());
    ASSERT_EQ(rig.Robot().MoveVW(10, 0), RS_SUCCESS);
    rig.Step();
    ASSERT_NE(rig.LeftTarget(), 0) << "the start was sent";
    ASSERT_EQ(rig.Robot().MoveVW(0, 0), RS_SUCCESS);
    const RobotState stop = rig.Step(delayMs);
    ASSERT_LT(std::fabs(stop.curVelL), 0.5) << "the profiles have barely started";
    for (int i = 0; i < 200; ++i) rig.Step();
    const auto completions = rig.Notices().Completions();
    ASSERT_FALSE(completions.empty());
    EXPECT_EQ(completions.back().status, RS_SUCCESS);
    EXPECT_EQ(rig.LeftTarget(), 0);
    EXPECT_EQ(rig.RightTarget(), 0);
    const RobotState state = rig.Robot().GetState();
    EXPECT_EQ(state.curVelL, 0.0);
    EXPECT_EQ(state.curVelR, 0.0);
  }
}

TEST_F(RobotMotionTest, ProgressWhileACommandRuns) {
  for (int i = 0; i < 5; ++i) m_rig.Step();
  EXPECT_TRUE(m_rig.Notices().Progress().empty());  // nothing while idle
  CommandSequence sequence = 0;
  ASSERT_EQ(m_rig.Robot().Rotate(30, {nullptr, &sequence}), RS_SUCCESS);
  EXPECT_NE(sequence, 0u);
  ASSERT_TRUE(m_rig.StepUntilCompletion(1000));
  const auto progress = m_rig.Notices().Progress();
  ASSERT_FALSE(progress.empty());
  for (const auto& notice : progress) {
    EXPECT_EQ(notice.status, RS_EXECUTING);
    EXPECT_EQ(notice.sequence, sequence);
  }
  EXPECT_EQ(m_rig.Notices().Completions()[0].sequence, sequence);
}

// ---- preemption, ownership, selection -----------------------------------------------------------

TEST_F(RobotMotionTest, ACommandWhileIdleReportsNothing) {
  ASSERT_EQ(m_rig.Robot().Move(10), RS_SUCCESS);
  EXPECT_EQ(m_rig.Robot().GetState().status, RS_IDLE);
  m_rig.Step();
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 0u);
}

TEST_F(RobotMotionTest, PreemptionEndsTheOldCommandWithThree) {
  CommandSequence first = 0;
  CommandSequence second = 0;
  // Preempted before its first step, and again while it executes.
  ASSERT_EQ(m_rig.Robot().Move(100, {nullptr, &first}), RS_SUCCESS);
  ASSERT_EQ(m_rig.Robot().Move(100, {nullptr, &second}), RS_SUCCESS);
  EXPECT_EQ(m_rig.Robot().GetState().status, RS_PREEMPTED);
  for (int i = 0; i < 30; ++i) m_rig.Step();
  CommandSequence third = 0;
  ASSERT_EQ(m_rig.Robot().Rotate(45, {nullptr, &third}), RS_SUCCESS);
  // The shared status stays 3 until the next cycle writes its own.
  EXPECT_EQ(m_rig.Robot().GetState().status, RS_PREEMPTED);
  m_rig.Step();  // delivers the preemption notice
  EXPECT_TRUE(m_rig.StepUntilCompletion(1000));

  const auto completions = m_rig.Notices().Completions();
  ASSERT_EQ(completions.size(), 3u);
  EXPECT_EQ(completions[0].sequence, first);
  EXPECT_EQ(completions[0].status, RS_PREEMPTED);
  EXPECT_EQ(completions[1].sequence, second);
  EXPECT_EQ(completions[1].status, RS_PREEMPTED);
  EXPECT_EQ(completions[2].sequence, third);
  EXPECT_EQ(completions[2].status, RS_SUCCESS);
  EXPECT_TRUE(first < second && second < third);
  // The turn started from where the preempted move had brought the robot.
  EXPECT_GT(m_rig.Robot().GetState().x, 1.0);
}

TEST_F(RobotMotionTest, Ownership) {
  CRobot& robot = m_rig.Robot();
  const CommandOwner seven{1, 7}, five{2, 5}, nine{3, 9};
  ASSERT_EQ(robot.Move(50, {&seven}), RS_SUCCESS);
  EXPECT_EQ(robot.Move(50, {&five}), RS_PREEMPTED);
  EXPECT_EQ(robot.Move(50), RS_PREEMPTED);  // no owner counts as priority 0
  m_rig.Step();
  EXPECT_EQ(m_rig.Robot().GetState().owner.id, 1u);
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 0u);  // a refusal changes nothing
  ASSERT_EQ(robot.Move(50, {&seven}), RS_SUCCESS);
  ASSERT_EQ(robot.Move(50, {&nine}), RS_SUCCESS);
  m_rig.Step();
  EXPECT_EQ(m_rig.Robot().GetState().owner.id, 3u);
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 2u);
  // Once its command has ended, the owner no longer holds the robot.
  ASSERT_TRUE(m_rig.StepUntilCompletion(2000));
  EXPECT_EQ(robot.Move(10), RS_SUCCESS);
}

TEST_F(RobotMotionTest, ObjectAndColourCommandsSelectTheirControllers) {
  CRobot& robot = m_rig.Robot();
  const CommandOwner owner{4, 3};
  ASSERT_EQ(robot.MoveVW(20, 0, {&owner}), RS_SUCCESS);
  for (int i = 0; i < 10; ++i) m_rig.Step();

  const struct {
    std::function<RobotStatus()> command;
    const char* controller;
  } commands[] = {
      {[&] { return robot.FollowObject("cup", 20, 5, {&owner}); }, "follow_object"},
      {[&] { return robot.GotoObject("cup", 20, 5, 0, 10, {&owner}); }, "goto_object"},
      {[&] { return robot.DockObject("cup", 0, 0, {&owner}); }, "dock_object"},
      {[&] { return robot.FaceObject("cup", 5, -180, 180, 360, {&owner}); }, "face_object"},
      {[&] { return robot.GotoColor(400, 30, {&owner}); }, "goto_color"},
      {[&] { return robot.FaceColor(5, -180, 180, 360, {&owner}); }, "face_color"},
  };
  for (const auto& [command, controller] : commands) {
    ASSERT_EQ(command(), RS_SUCCESS) << controller;
    const RobotState state = m_rig.Step();
    ASSERT_NE(state.controller, nullptr) << controller;
    EXPECT_EQ(state.controller->Name(), controller);
    EXPECT_LT(state.status, RS_SUCCESS) << controller;
  }
  EXPECT_EQ(m_rig.Objects().GetObjectName(), "cup");
  // Each preempted the one before.
  const auto completions = m_rig.Notices().Completions();
  ASSERT_EQ(completions.size(), 6u);
  for (const auto& completion : completions) EXPECT_EQ(completion.status, RS_PREEMPTED);
}

TEST_F(RobotMotionTest, NoNoticeReachesAnUnregisteredCallback) {
  CRobot& robot = m_rig.Robot();
  ASSERT_EQ(robot.Move(100), RS_SUCCESS);
  m_rig.Step();
  // The preemption's notice is collected for the recorder; the recorder leaves before the
  // step that would deliver it.
  ASSERT_EQ(robot.Rotate(10), RS_SUCCESS);
  robot.SetCompletionCallback(nullptr, nullptr);
  robot.SetProgressCallback(nullptr, nullptr);
  m_rig.Notices().Clear();
  for (int i = 0; i < 5; ++i) m_rig.Step();
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 0u);
  EXPECT_TRUE(m_rig.Notices().Progress().empty());
}

TEST_F(RobotMotionTest, NumbersThatAreNotFiniteAreRefused) {
  CommandSequence sequence = 5;
  EXPECT_EQ(m_rig.Robot().Move(std::nan(""), {nullptr, &sequence}), RS_INVALID_PARAMETERS);
  EXPECT_EQ(sequence, 0u);
  EXPECT_EQ(m_rig.Robot().Rotate(INFINITY), RS_INVALID_PARAMETERS);
  EXPECT_EQ(m_rig.Robot().MoveVW(10, -INFINITY), RS_INVALID_PARAMETERS);
  EXPECT_EQ(m_rig.Robot().GotoXY(10, 10, std::nan(""), 0), RS_INVALID_PARAMETERS);
  m_rig.Step();
  EXPECT_EQ(m_rig.Robot().GetState().controller, nullptr);
}

TEST_F(RobotMotionTest, SelectionByName) {
  CRobot& robot = m_rig.Robot();
  EXPECT_FALSE(robot.SelectController("nonexistent"));
  m_rig.Step();
  EXPECT_EQ(robot.GetState().controller, nullptr);
  // A controller selected without a command runs, but an unarmed one only reports idle.
  EXPECT_TRUE(robot.SelectController("rotate"));
  const RobotState state = m_rig.Step();
  EXPECT_EQ(state.controller, m_rig.Controllers().GetByName("rotate"));
  EXPECT_EQ(state.status, RS_IDLE);
  EXPECT_EQ(m_rig.Notices().CompletionCount(), 0u);
}

TEST_F(RobotMotionTest, DebugWindowRequests) {
  CRobot& robot = m_rig.Robot();
  // A controller chosen while nothing runs changes nothing.
  robot.RequestController("move_vw");
  m_rig.Step();
  EXPECT_EQ(robot.GetState().controller, nullptr);

  // While a command runs, the chosen controller carries it on at the next step.
  CommandSequence sequence = 0;
  ASSERT_EQ(robot.Rotate(90, {nullptr, &sequence}), RS_SUCCESS);
  std::string report;
  RobotState state = m_rig.Step(RobotRig::kStepMs, &report);
  ASSERT_NE(state.controller, nullptr);
  EXPECT_EQ(state.controller->Name(), "rotate");
  ControlReport published = robot.GetControlReport();
  EXPECT_EQ(published.controllerName, "rotate");
  EXPECT_EQ(published.parameterNames,
            (std::vector<std::string>{"maxVelocity", "accelFactor", "speedFactor", "turnFactor",
                                      "rotation"}));
  EXPECT_EQ(published.text, report);
  EXPECT_EQ(report.rfind("** Odometry Inputs **\r\nposL:  ", 0), 0u);
  EXPECT_NE(report.find("** Control Timing **\r\ndt_interval: 0.01\r\n"), std::string::npos);
  EXPECT_NE(report.find("rotation:  1.59\r\n"), std::string::npos);

  robot.RequestParameter("move_vw", "v,w,av,aw", "0,30,10,40");
  robot.RequestController("move_vw");
  state = m_rig.Step(RobotRig::kStepMs, &report);
  ASSERT_NE(state.controller, nullptr);
  EXPECT_EQ(state.controller->Name(), "move_vw");
  ASSERT_TRUE(m_rig.StepUntilCompletion(300));
  const auto completion = m_rig.Notices().Completions().back();
  EXPECT_EQ(completion.sequence, sequence);
  EXPECT_EQ(completion.status, RS_SUCCESS);
  EXPECT_NEAR((completion.state.curVelR - completion.state.curVelL) / completion.state.wheelBase,
              30 * kDeg, 0.5 * kDeg);
}

TEST_F(RobotMotionTest, ControlIntervalIsKeptOnlyWhileAControllerRuns) {
  CRobot& robot = m_rig.Robot();
  robot.SetControlInterval(0.02);
  EXPECT_EQ(m_rig.Step().controlInterval, 0.0);
  ASSERT_EQ(robot.Move(50), RS_SUCCESS);
  robot.SetControlInterval(0.02);
  EXPECT_EQ(m_rig.Step().controlInterval, 0.02);
  EXPECT_EQ(m_rig.Controllers().GetByName("goto_xy")->ControlInterval(), 0.02);
}

}  // namespace
}  // namespace orvo::robot
