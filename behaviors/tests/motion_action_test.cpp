// The motion action against the real robot core over the motor-board simulator: manual drive,
// behaviour motions by move type, their completions and the tracker feeds. The test thread
// runs the control steps, so the robot core's notices arrive on it as on the control thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "behaviors/motion_action.h"
#include "behaviors/tests/behavior_test_support.h"
#include "behaviors/tests/recording_motion_owner.h"
#include "robot/beer_run.h"
#include "robot/bump_detector.h"
#include "robot/controllers/goto_color_controller.h"
#include "robot/controllers/object_goal_controller.h"
#include "robot/robot_status_text.h"
#include "robot/tests/robot_rig.h"
#include "robot/tests/sighting_world.h"
#include "vision/obstacle_detector.h"

namespace orvo::behaviors {
namespace {

using robot::testing::RobotRig;

// A frame of 320 by 240 has 76800 pixels, which is what a colour stop given in percent is measured
// against: 10 percent becomes a goal area of 7680.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
// Where a behaviour record or the motion action holds a colour, -1 means that there is none.
constexpr int kRed = 0x0000FF;

// Wires a motion action to a simulated robot, with an owner that records what the action reports.
// Members are destroyed in reverse order of declaration, so the action goes first while the rig,
// the page settings, the owner and the parts it was given still exist. A new member that the
// action uses belongs above m_action.
class MotionActionTest : public ::testing::Test {
 protected:
  // The parts have to be filled in before the action is made from them. The page settings are
  // handed over here too, yet tests change m_page later and expect the next Drive to use the new
  // values.
  MotionActionTest() {
    m_parts.robot = &m_rig.Robot();
    m_parts.objectTracker = &m_rig.Objects();
    m_parts.colorTracker = &m_rig.Colors();
    m_parts.collisions = &m_bumps;
    m_parts.obstacles = &m_obstacles;
    m_action = std::make_unique<CMotionAction>(m_owner, m_page, m_parts);
  }

  // Steps until the behaviour motion is done or `maxSteps` have run.
  bool StepUntilDone(int maxSteps) {
    // The check follows the step, so a motion that ends on the last allowed step still counts.
    // With maxSteps of 0 nothing runs and the result is false, even if the motion is already done.
    for (int i = 0; i < maxSteps; ++i) {
      m_rig.Step();
      if (m_action->IsDone()) return true;
    }
    return false;
  }
  // Returns the state of the last step only; with n of 0 it is a default-made state that says
  // nothing about the robot.
  robot::RobotState StepN(int n) {
    robot::RobotState state;
    for (int i = 0; i < n; ++i) state = m_rig.Step();
    return state;
  }
  // Compares whole lines, so a text that is merely part of a longer line does not count. The lines
  // are taken once into a local so that both iterators belong to the same container.
  bool Logged(const std::string& line) const {
    const auto lines = m_log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The unit must suit the direction: the tests give lengths for forward and backward and degrees
  // for left and right. A direction of -1 makes a record that the action refuses to start.
  static CBehavior Fixed(int direction, double distance, int unit) {
    CBehavior b;
    b.Name = "Walk";
    b.ActionMove = 1;
    b.MoveType = MOVE_FIXED;
    b.MoveDirection = direction;
    b.MoveDistance = distance;
    b.MoveDistanceUnits = unit;
    return b;
  }

  testing::LogCapture m_log;
  RobotRig m_rig;
  ManualDriveSettings m_page;
  testing::RecordingMotionOwner m_owner;
  robot::BumpDetector m_bumps;
  vision::ObstacleDetector m_obstacles;
  MotionActionParts m_parts;
  // A pointer, because the action can only be made in the constructor's body, once m_parts is
  // complete.
  std::unique_ptr<CMotionAction> m_action;
};

// The cases run one after another on the same rig without a stop between them, so each drive also
// has to replace the one before it.
TEST_F(MotionActionTest, DriveTable) {
  ASSERT_TRUE(m_rig.Ready());
  struct Case {
    unsigned bits;
    bool swap;
    int forward;  // sign of the mean wheel velocity
    int left;     // sign of right minus left (a turn to the left)
  };
  // Opposite bits cancel: right with left, or forward with backward, leaves both signs at 0. The
  // swap reverses forward and backward; the cases try it with no turn.
  const Case cases[] = {
      {DRIVE_FORWARD, false, 1, 0},
      {DRIVE_BACKWARD, false, -1, 0},
      {DRIVE_FORWARD, true, -1, 0},
      {DRIVE_BACKWARD, true, 1, 0},
      {DRIVE_TURN_RIGHT, false, 0, -1},
      {DRIVE_TURN_LEFT, false, 0, 1},
      {DRIVE_TURN_LEFT | DRIVE_FORWARD, false, 1, 1},
      {DRIVE_TURN_RIGHT | DRIVE_TURN_LEFT, false, 0, 0},
      {DRIVE_FORWARD | DRIVE_BACKWARD, false, 0, 0},
      {0, false, 0, 0},
  };
  // The margin of 1e-9 counts rounding remainders as standing still. Wheels at 10 and 10 give a
  // sum of 20, so sign 1, and a difference of 0, so sign 0.
  auto sign = [](double value) { return value > 1e-9 ? 1 : (value < -1e-9 ? -1 : 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bits " << c.bits << " swap " << c.swap);
    m_page.MotionSwapDirections = c.swap ? 1 : 0;
    EXPECT_TRUE(m_action->Drive(c.bits));
    // The mode follows the bits and not the motion: bits that cancel out are still a manual drive
    // although the wheels stand, and only 0 returns to idle.
    EXPECT_EQ(m_action->Mode(), c.bits == 0 ? MOTION_IDLE : MOTION_MANUAL);
    const robot::RobotState state = StepN(3);
    EXPECT_EQ(sign(state.vL + state.vR), c.forward);
    EXPECT_EQ(sign(state.vR - state.vL), c.left);
  }
  // The manual drives ended successfully: nothing posted.
  StepN(100);
  EXPECT_TRUE(m_owner.Statuses().empty());
  EXPECT_TRUE(m_owner.Events().empty());
}

// The settings are changed after the action was made, so this fails if the action works from
// values it took at construction. The powers are read back from the robot core, which shows that
// Drive passes them on.
TEST_F(MotionActionTest, DriveUsesThePageSpeedsAndPowers) {
  ASSERT_TRUE(m_rig.Ready());
  m_page.MotionLinearManual = 25;
  m_page.MotionPowerStopped = 12;
  m_page.MotionPowerMoving = 70;
  ASSERT_TRUE(m_action->Drive(DRIVE_FORWARD));
  const robot::RobotState state = StepN(3);
  EXPECT_NEAR(state.vL, 25.0, 1e-9);
  EXPECT_NEAR(state.vR, 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(m_rig.Robot().GetStoppedPower(), 12.0);
  EXPECT_DOUBLE_EQ(m_rig.Robot().GetMovingPower(), 70.0);
}

// The ways a drive by hand ends, a few milliseconds after it began (an arrow key or a drive
// button clicked, a controller's drive and its stop, the text interface's stop): the wheels
// stand still afterwards.
TEST_F(MotionActionTest, AStopRightAfterADriveStopsTheWheels) {
  ASSERT_TRUE(m_rig.Ready());
  // Both ways to end a drive have to leave the same result: wheel targets of 0 and the idle mode.
  const std::pair<const char*, std::function<void(CMotionAction&)>> stops[] = {
      {"Drive(0)", [](CMotionAction& action) { EXPECT_TRUE(action.Drive(0)); }},
      {"Stop", [](CMotionAction& action) { action.Stop(); }},
  };
  for (const auto& [name, stop] : stops) {
    for (const std::uint32_t delayMs : {2u, 5u}) {
      SCOPED_TRACE(::testing::Message() << name << " after " << delayMs << " ms");
      ASSERT_TRUE(m_action->Drive(DRIVE_FORWARD));
      m_rig.Step();
      // Without this check a drive that never reached the wheels would satisfy the zero targets
      // below and the test would prove nothing.
      ASSERT_NE(m_rig.LeftTarget(), 0) << "the drive was sent";
      stop(*m_action);
      // The stop is followed by a step of only 2 or 5 ms, so it reaches the core very soon after
      // the drive. The 100 steps after it would reveal a drive that carries on or comes back.
      m_rig.Step(delayMs);
      StepN(100);
      EXPECT_EQ(m_rig.LeftTarget(), 0);
      EXPECT_EQ(m_rig.RightTarget(), 0);
      EXPECT_EQ(m_action->Mode(), MOTION_IDLE);
    }
  }
}

TEST_F(MotionActionTest, DriveIsRefusedDuringABehaviourMotion) {
  ASSERT_TRUE(m_rig.Ready());
  // Ten metres is far more than the few steps below can cover, so the motion is certainly still
  // running when the manual drive is tried.
  ASSERT_EQ(m_action->StartBehaviorMotion(Fixed(DIRECTION_FORWARD, 10, UNIT_METERS), kFrameWidth,
                                          kFrameHeight),
            robot::RS_SUCCESS);
  StepN(3);
  const double stopped = m_rig.Robot().GetStoppedPower();
  // Makes the page differ from the power in force, so that a refused drive which still applied the
  // page settings would be noticed. Cutting off the fraction cannot hide this: 12.5 becomes 12,
  // then 19.
  m_page.MotionPowerStopped = static_cast<int>(stopped) + 7;
  EXPECT_FALSE(m_action->Drive(DRIVE_BACKWARD));
  EXPECT_EQ(m_action->Mode(), MOTION_BEHAVIOR);
  EXPECT_DOUBLE_EQ(m_rig.Robot().GetStoppedPower(), stopped);
  const robot::RobotState state = StepN(3);
  EXPECT_GT(state.vL + state.vR, 0.0);  // still the behaviour's forward move
  EXPECT_FALSE(m_action->IsDone());
}

// Checks which controller each kind of record leads to and which records are refused. A refused
// start returns 0, leaves the action idle and logs the text for status 0 with the behaviour's
// name.
TEST_F(MotionActionTest, StartBehaviorMotionTable) {
  ASSERT_TRUE(m_rig.Ready());
  const auto toward = &testing::TowardRecord;
  CBehavior gotoXy;
  gotoXy.Name = "Point";
  gotoXy.MoveType = MOVE_GOTO_XY;
  gotoXy.m_gotoX = 1.0;
  gotoXy.m_gotoY = 0.5;
  gotoXy.m_gotoUnits = UNIT_METERS;
  CBehavior noType;
  noType.Name = "Nothing";
  const double nan = std::numeric_limits<double>::quiet_NaN();

  struct Case {
    const char* what;
    CBehavior record;
    const char* controller;  // null: no command
    // In this field and the next, 0 means that the case does not check the value.
    double stopDistance;     // goto_object's [cm]
    unsigned area;           // goto_color's [pixels]
    int targetColor;
  };
  // Object stops are converted to centimetres: 3 feet are 3 * 30.48 = 91.44. A stop of 0, or one
  // in degrees, gives 60.96, which is 2 feet. Colour stops have no such default: 0, a negative
  // value or not-a-number refuses the start, and the target colour stays -1 although the record
  // names one. A huge stop such as 1e300 is limited to the largest unsigned value instead of
  // overflowing.
  const Case cases[] = {
      {"face object", toward(MOVE_ROTATE_TOWARD, "Poster", -1, 0, UNIT_NONE), "face_object", 0, 0,
       -1},
      {"face colour", toward(MOVE_ROTATE_TOWARD, "", kRed, 0, UNIT_NONE), "face_color", 0, 0, kRed},
      {"face no colour", toward(MOVE_ROTATE_TOWARD, "", -1, 0, UNIT_NONE), nullptr, 0, 0, -1},
      {"object, stop 0", toward(MOVE_DRIVE_TOWARD, "Poster", -1, 0, UNIT_CENTIMETERS),
       "goto_object", 60.96, 0, -1},
      {"object, 3 feet", toward(MOVE_DRIVE_TOWARD, "Poster", -1, 3, UNIT_FEET), "goto_object",
       91.44, 0, -1},
      {"object, degrees", toward(MOVE_DRIVE_TOWARD, "Poster", -1, 2, UNIT_DEGREES), "goto_object",
       60.96, 0, -1},
      {"object, 50 cm", toward(MOVE_DRIVE_TOWARD, "Poster", -1, 50, UNIT_CENTIMETERS),
       "goto_object", 50.0, 0, -1},
      {"colour, 10 percent", toward(MOVE_DRIVE_TOWARD, "", kRed, 10, UNIT_NONE), "goto_color", 0,
       7680, kRed},
      {"colour, stop 0", toward(MOVE_DRIVE_TOWARD, "", kRed, 0, UNIT_NONE), nullptr, 0, 0, -1},
      {"colour, stop not a number", toward(MOVE_DRIVE_TOWARD, "", kRed, nan, UNIT_NONE), nullptr,
       0, 0, -1},
      {"colour, stop negative", toward(MOVE_DRIVE_TOWARD, "", kRed, -5, UNIT_NONE), nullptr, 0, 0,
       -1},
      {"colour, huge stop", toward(MOVE_DRIVE_TOWARD, "", kRed, 1e300, UNIT_NONE), "goto_color", 0,
       std::numeric_limits<unsigned>::max(), kRed},
      {"no target", toward(MOVE_DRIVE_TOWARD, "", -1, 10, UNIT_NONE), nullptr, 0, 0, -1},
      {"forward 2 feet", Fixed(DIRECTION_FORWARD, 2, UNIT_FEET), "goto_xy", 0, 0, -1},
      {"backward 30 cm", Fixed(DIRECTION_BACKWARD, 30, UNIT_CENTIMETERS), "goto_xy", 0, 0, -1},
      {"right 90", Fixed(DIRECTION_RIGHT, 90, UNIT_DEGREES), "rotate", 0, 0, -1},
      {"left 45", Fixed(DIRECTION_LEFT, 45, UNIT_DEGREES), "rotate", 0, 0, -1},
      {"no direction", Fixed(-1, 45, UNIT_DEGREES), nullptr, 0, 0, -1},
      {"go to a point", gotoXy, "goto_xy", 0, 0, -1},
      {"no move type", noType, nullptr, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the log makes the first line below belong to this case, and clearing the started
    // flag keeps an earlier case's success from showing through.
    m_log.Clear();
    m_action->ClearStarted();
    const int status = m_action->StartBehaviorMotion(c.record, kFrameWidth, kFrameHeight);
    EXPECT_EQ(m_log.Lines().front(), "Starting robot motion");
    // Has to be read before the Stop at the end of the loop, which sets the target colour back to
    // -1.
    EXPECT_EQ(m_action->TargetColor(), c.targetColor);
    if (c.controller == nullptr) {
      EXPECT_EQ(status, 0);
      EXPECT_FALSE(m_action->WasStarted());
      EXPECT_EQ(m_action->Mode(), MOTION_IDLE);
      EXPECT_TRUE(Logged(robot::RobotStatusBehaviorText(0, c.record.Name)));
    } else {
      EXPECT_EQ(status, robot::RS_SUCCESS);
      EXPECT_TRUE(m_action->WasStarted());
      EXPECT_FALSE(m_action->IsDone());
      EXPECT_EQ(m_action->Mode(), MOTION_BEHAVIOR);
      EXPECT_TRUE(Logged("Successfully started robot motion"));
      // The controller is visible only in the state of a control step, so one step runs before its
      // name is compared.
      const robot::RobotState state = m_rig.Step();
      ASSERT_NE(state.controller, nullptr);
      EXPECT_EQ(state.controller->Name(), c.controller);
      if (c.stopDistance != 0.0) {
        // The state gives only a general controller pointer. The cast yields null for another
        // type, and the assertion then ends the test before the pointer is used.
        const auto* goal = dynamic_cast<const robot::SimpleController*>(state.controller);
        ASSERT_NE(goal, nullptr);
        EXPECT_NEAR(goal->StopDistance(), c.stopDistance, 1e-9);
        EXPECT_EQ(m_rig.Objects().GetObjectName(), "Poster");
      }
      if (c.area != 0) {
        const auto* goal = dynamic_cast<const robot::GotoColor*>(state.controller);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GoalArea(), c.area);
      }
    }
    // Runs after refused starts as well, where it must leave the action idle too. After a real
    // start it clears the way for the next case.
    m_action->Stop();
    EXPECT_EQ(m_action->Mode(), MOTION_IDLE);
    EXPECT_EQ(m_action->TargetColor(), -1);
    // Lets the notices of the stopped motion arrive before the next case starts; any event they
    // caused would show in the check after the loop.
    StepN(2);
  }
  EXPECT_TRUE(m_owner.Events().empty());  // stopped motions report nothing
}

TEST_F(MotionActionTest, CompletionsGiveResultDoneAndTexts) {
  ASSERT_TRUE(m_rig.Ready());
  CBehavior walk = Fixed(DIRECTION_FORWARD, 10, UNIT_CENTIMETERS);
  ASSERT_EQ(m_action->StartBehaviorMotion(walk, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  // A running motion and a failed one both give 0, so the result means something only once IsDone
  // is true.
  EXPECT_EQ(m_action->GetResult(), 0);
  ASSERT_TRUE(StepUntilDone(2000));
  EXPECT_EQ(m_action->GetResult(), 1);
  EXPECT_EQ(m_action->Mode(), MOTION_IDLE);
  EXPECT_TRUE(Logged("Successfully finished robot motion"));
  EXPECT_EQ(m_owner.Events(), std::vector<std::string>{"move done"});

  // The laptop goes on mains: the motion fails with that status.
  m_owner.Clear();
  // At 500 cm the walk cannot finish within the three steps before the power changes, so only the
  // failure can end it.
  walk.MoveDistance = 500;
  ASSERT_EQ(m_action->StartBehaviorMotion(walk, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  StepN(3);
  m_rig.Power().Set(true, 80);
  ASSERT_TRUE(StepUntilDone(50));
  // The 1 of the first walk must not survive into the second.
  EXPECT_EQ(m_action->GetResult(), 0);
  EXPECT_TRUE(Logged("Error completing robot motion: " +
                     robot::RobotStatusBehaviorText(robot::RS_LAPTOP_CHARGING, "Walk")));
  // The owner gets the plain status text, while the log line above carries the text with the
  // behaviour's name.
  EXPECT_EQ(m_owner.Events(), std::vector<std::string>{
                                  std::string("move error ") +
                                  robot::RobotStatusText(robot::RS_LAPTOP_CHARGING)});
  EXPECT_TRUE(m_owner.Statuses().empty());
}

// An unnamed behaviour is named in the log lines as its tab shows it.
TEST_F(MotionActionTest, UnnamedBehaviourIsLoggedByItsTabName) {
  ASSERT_TRUE(m_rig.Ready());
  CBehavior walk = Fixed(DIRECTION_FORWARD, 500, UNIT_CENTIMETERS);
  walk.Name.clear();
  // Slots count from 0 and the shown names from 1, so slot 2 appears as "Behavior 3".
  walk.m_slot = 2;
  ASSERT_EQ(m_action->StartBehaviorMotion(walk, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  StepN(3);
  m_rig.Power().Set(true, 80);
  ASSERT_TRUE(StepUntilDone(50));
  EXPECT_TRUE(Logged("Error completing robot motion: " +
                     robot::RobotStatusBehaviorText(robot::RS_LAPTOP_CHARGING, "Behavior 3")));
}

TEST_F(MotionActionTest, SecondMotionIsNotEndedByTheFirstsPreemption) {
  ASSERT_TRUE(m_rig.Ready());
  ASSERT_EQ(m_action->StartBehaviorMotion(Fixed(DIRECTION_FORWARD, 10, UNIT_METERS), kFrameWidth,
                                          kFrameHeight),
            robot::RS_SUCCESS);
  // Started without a Stop in between: the action itself has to halt the first move and then tell
  // that move's late notices from those of the turn.
  ASSERT_EQ(m_action->StartBehaviorMotion(Fixed(DIRECTION_LEFT, 30, UNIT_DEGREES), kFrameWidth,
                                          kFrameHeight),
            robot::RS_SUCCESS);
  m_rig.Step();  // delivers the preemption notices of the first move and of the halt
  EXPECT_FALSE(m_action->IsDone());
  EXPECT_EQ(m_action->Mode(), MOTION_BEHAVIOR);
  EXPECT_TRUE(m_owner.Events().empty());
  ASSERT_TRUE(StepUntilDone(3000));
  EXPECT_EQ(m_action->GetResult(), 1);
  // Exactly one event: the replaced move reports neither success nor an error.
  EXPECT_EQ(m_owner.Events(), std::vector<std::string>{"move done"});
}

TEST_F(MotionActionTest, ManualDriveEndedByTheChargerPostsItsStatus) {
  ASSERT_TRUE(m_rig.Ready());
  // Above 13.5 V the battery analysis finds the robot charging after eleven readings.
  m_rig.Bus().SetBattery(1, sim::BatteryModel::Constant(14.0));
  // The steps come before the drive so that the charging is already established when the drive
  // begins.
  StepN(70);
  // Drive still returns true here. The refusal comes back from the core as a notice during the
  // next steps and is posted as a status, not as a behaviour event.
  ASSERT_TRUE(m_action->Drive(DRIVE_FORWARD));
  StepN(2);
  EXPECT_EQ(m_owner.Statuses(), std::vector<int>{robot::RS_CHARGER_PLUGGED_IN});
  // A drive ended by the core leaves the mode at manual; Drive(0) or Stop is what brings it back
  // to idle.
  EXPECT_EQ(m_action->Mode(), MOTION_MANUAL);
  EXPECT_TRUE(m_owner.Events().empty());
}

// The boards stop answering while an arrow key drives, before and after the wheels reached their
// speeds: the drive ends with its status at once, as a behaviour motion does, not at the next
// drive; the loss and the return of the link are logged.
TEST_F(MotionActionTest, ManualDriveLosingTheBoardsPostsItsStatus) {
  ASSERT_TRUE(m_rig.Ready());
  // With 2 steps the wheels are still speeding up when the boards vanish, with 60 they have
  // reached their speed. Both must end alike.
  for (int stepsBeforeLoss : {2, 60}) {
    SCOPED_TRACE(stepsBeforeLoss);
    m_owner.Clear();
    m_log.Clear();
    ASSERT_TRUE(m_action->Drive(DRIVE_FORWARD));
    StepN(stepsBeforeLoss);
    ASSERT_TRUE(m_owner.Statuses().empty());
    for (int board : {0, 1}) m_rig.Bus().InjectFault({sim::FaultKind::BoardAbsent, board, std::nullopt, -1, 0});
    StepN(20);
    // One status in 20 steps: the loss is posted once and not again at each step while the boards
    // stay away.
    EXPECT_EQ(m_owner.Statuses(), std::vector<int>{robot::RS_NO_HARDWARE});
    EXPECT_EQ(m_action->Mode(), MOTION_MANUAL);
    m_log.Deliver();
    EXPECT_TRUE(Logged(kRobotLinkLostText));
    m_log.Clear();

    m_rig.Bus().ClearFaults();
    StepN(150);  // the core tries the boards again once a second
    // The second round needs a working link; without this check a failed reconnection would show
    // up as a confusing failure further on.
    ASSERT_TRUE(m_rig.Hardware().IsActive());
    m_log.Deliver();
    EXPECT_TRUE(Logged(kRobotLinkBackText));
    // The mode is still manual from the lost drive, so it is ended properly before the next round
    // begins.
    ASSERT_TRUE(m_action->Drive(0));
    StepN(50);
  }
}

TEST_F(MotionActionTest, SwitchesFollowTheBehaviourAndAreClearedAtTheEnd) {
  ASSERT_TRUE(m_rig.Ready());
  CBehavior b = Fixed(DIRECTION_FORWARD, 5, UNIT_CENTIMETERS);
  b.MotionDetectCollisions = 1;
  b.MotionDetectBumpSensitivity = 33;
  b.MotionAvoidObstacles = 1;
  ASSERT_EQ(m_action->StartBehaviorMotion(b, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  // Checked before any step has run: the start itself sets the switches, and the sensitivity of 33
  // arrives unchanged as the threshold.
  EXPECT_TRUE(m_bumps.IsEnabled());
  EXPECT_DOUBLE_EQ(m_bumps.GetThreshold(), 33.0);
  EXPECT_TRUE(m_obstacles.IsAvoidanceEnabled());
  ASSERT_TRUE(StepUntilDone(2000));
  // No Stop was called, so it is the completion that switches both off again.
  EXPECT_FALSE(m_bumps.IsEnabled());
  EXPECT_FALSE(m_obstacles.IsAvoidanceEnabled());
}

// The updates that must be ignored come before the one that is accepted. In the other order the
// track would already be found and could not show whether a later update was refused.
TEST_F(MotionActionTest, TrackerFeedsOnlyForTheRunningTarget) {
  ASSERT_TRUE(m_rig.Ready());
  CBehavior face;
  face.Name = "Look";
  face.MoveType = MOVE_ROTATE_TOWARD;
  face.MoveTowardObjectName = "Poster";
  // No motion runs: nothing reaches the trackers.
  m_action->UpdateObjectTarget("Poster", 160, kFrameWidth, 100.0);
  EXPECT_FALSE(m_rig.Objects().Get().found);

  ASSERT_EQ(m_action->StartBehaviorMotion(face, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  // A sighting is dropped if it has another name, a last argument of 0, or a name differing only
  // in case, as "poster" does from "Poster". The position of 160 is the middle of the 320 wide
  // frame throughout.
  m_action->UpdateObjectTarget("Chair", 160, kFrameWidth, 100.0);
  EXPECT_FALSE(m_rig.Objects().Get().found);
  m_action->UpdateObjectTarget("Poster", 160, kFrameWidth, 0.0);
  EXPECT_FALSE(m_rig.Objects().Get().found);
  m_action->UpdateObjectTarget("poster", 160, kFrameWidth, 100.0);
  EXPECT_FALSE(m_rig.Objects().Get().found);
  m_action->UpdateObjectTarget("Poster", 160, kFrameWidth, 100.0);
  EXPECT_TRUE(m_rig.Objects().Get().found);

  face.MoveTowardObjectName.clear();
  // With the object name empty, the colour becomes the target. The running object motion is
  // replaced without a Stop.
  face.MoveTowardColor = kRed;
  ASSERT_EQ(m_action->StartBehaviorMotion(face, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  EXPECT_FALSE(m_rig.Objects().Get().found);  // the start forgot the object's track
  const std::vector<vision::ColorBlob> blobs = {{100, 140, 140, 100, 120, 120}};
  // The same blobs are sent twice, so only the colour argument can decide whether the tracker gets
  // them.
  m_action->UpdateColorTarget(0x00FF00, blobs, kFrameWidth);
  EXPECT_FALSE(m_rig.Colors().Get().detected);
  m_action->UpdateColorTarget(kRed, blobs, kFrameWidth);
  EXPECT_TRUE(m_rig.Colors().Get().detected);
}

}  // namespace
}  // namespace orvo::behaviors

namespace orvo::behaviors {
namespace {

// A file that does not exist yet gives an empty text, so the loops below can poll the errand's log
// before it has been created.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's order: the robot core starts the demonstration errand, whose thread registers
// for the core's notices, and the motion action made afterwards registers for its own. The
// errand still gets the notices of its commands and runs a whole pass, and the motion action
// those of its own commands afterwards.
TEST(MotionActionWithErrand, EachGetsTheNoticesOfItsOwnCommands) {
  // Declared first and so destroyed last, after the world, the errand and the action that refer to
  // it.
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  robot::testing::SightingWorld world(rig);
  world.objects["Fridge"] = {160.0, 0.0};
  world.objects["Cola"] = {130.0, 20.0};
  world.objects["Bookshelf"] = {200.0, 30.0};
  const std::string log = rig.ConfigPath() + ".brlog.txt";
  robot::BeerRun run(rig.Robot(), rig.Objects(), rig.ConfigPath(), nullptr, log, 0.001);
  run.Start(nullptr, nullptr);
  // One limit for both waits below, so that a stuck errand ends in failed expectations and not in
  // an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The errand's thread has registered once it logs its wait state.
  while (std::chrono::steady_clock::now() < deadline &&
         ReadAll(log).find(">>>>>>>>> Wait state") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ManualDriveSettings page;
  testing::RecordingMotionOwner owner;
  robot::BumpDetector bumps;
  vision::ObstacleDetector obstacles;
  MotionActionParts parts;
  parts.robot = &rig.Robot();
  parts.objectTracker = &rig.Objects();
  parts.colorTracker = &rig.Colors();
  parts.collisions = &bumps;
  parts.obstacles = &obstacles;
  // Made only after the wait above, since the test depends on the errand's registration coming
  // first.
  CMotionAction action(owner, page, parts);

  int steps = 0;
  // The wait state is logged at the start as well, so the loop looks for the one that directly
  // follows "adr: 255", which marks the return after a pass. It also ends if the errand stops
  // running.
  while (std::chrono::steady_clock::now() < deadline && run.Running() &&
         ReadAll(log).find("adr: 255\n>>>>>>>>> Wait state") == std::string::npos) {
    // Sightings are reported on steps 0, 3, 6 and so on, not on each step.
    if (steps++ % 3 == 0) world.Report();
    rig.Step();
    // The errand runs on its own thread, so the pause gives it real time to react between the
    // simulated steps.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const std::string text = ReadAll(log);
  EXPECT_NE(text.find("breaking out of getbeermarker\n"), std::string::npos) << text;
  EXPECT_NE(text.find("adr: 255\n>>>>>>>>> Wait state"), std::string::npos) << text;
  EXPECT_TRUE(owner.Events().empty());  // none of the errand's notices reached the action

  // Between passes the motion action's own motion ends with its own notice.
  CBehavior b;
  b.Name = "Walk";
  b.ActionMove = 1;
  b.MoveType = MOVE_FIXED;
  b.MoveDirection = DIRECTION_FORWARD;
  b.MoveDistance = 20;
  b.MoveDistanceUnits = UNIT_CENTIMETERS;
  // The errand is still running in its wait state, so both listeners are registered while this
  // motion starts and ends.
  ASSERT_EQ(action.StartBehaviorMotion(b, kFrameWidth, kFrameHeight), robot::RS_SUCCESS);
  for (int i = 0; i < 3000 && !action.IsDone(); ++i) rig.Step();
  EXPECT_TRUE(action.IsDone());
  const auto events = owner.Events();
  // Asserted and not just expected, because the next line reads the first element.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "move done");
  EXPECT_EQ(run.State(), robot::BR_WAIT);  // the action's notice did not wake the errand
}

}  // namespace
}  // namespace orvo::behaviors
