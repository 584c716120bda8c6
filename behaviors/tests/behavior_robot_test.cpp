// The behaviour record against a real robot core over the motor-board simulator: the motion
// defaults read from it, and the motion settings pushed into it.

#include <gtest/gtest.h>

#include "behaviors/behavior_motion_defaults.h"
#include "behaviors/tests/behavior_test_support.h"
#include "robot/tests/robot_rig.h"

namespace orvo::behaviors {
namespace {

using robot::testing::RobotRig;

// Runs behaviour records against a RobotRig in both directions. The constructor makes the rig's
// robot the source of the motion defaults, so the first record a test builds reads them from it;
// ApplyMotionSettings carries a record's values back into the robot. The source outlives a single
// test and its lambda holds a pointer to this fixture, so the destructor body must put the fixed
// defaults back while the rig still exists. Speeds changed on the robot count as defaults only if
// set before that first record.
class BehaviorRobotTest : public ::testing::Test {
 protected:
  BehaviorRobotTest() {
    SetBehaviorMotionDefaultsSource(
        [this] { return ReadBehaviorMotionDefaults(m_rig.Robot(), DetectorDefaults{}); });
  }
  ~BehaviorRobotTest() override { SetBehaviorMotionDefaultsSource(&testing::StartMotionDefaults); }

  std::int16_t MotorCommand(int axis) {
    return m_rig.Bus().Axis(axis).value().active.motorCommand;
  }

  RobotRig m_rig;
};

TEST_F(BehaviorRobotTest, DefaultsOfANewRobotCore) {
  ASSERT_TRUE(m_rig.Ready());
  const CBehavior b;
  const int speeds[] = {b.MotionAngularFixed,        b.MotionAngularFaceColor,
                        b.MotionAngularDriveToColor, b.MotionAngularFaceObject,
                        b.MotionAngularDriveToObject, b.MotionLinearFixed,
                        b.MotionLinearDriveToColor,  b.MotionLinearDriveToObject};
  const int expected[] = {20, 10, 20, 10, 20, 20, 20, 20};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(speeds[i], expected[i]) << "speed " << i;
  EXPECT_EQ(b.MotionPowerStopped, 0);
  EXPECT_EQ(b.MotionPowerMoving, 60);
  EXPECT_EQ(b.MotionDetectBumpSensitivity, 50);
  EXPECT_EQ(b.ObstacleAvoidanceTolerance, 50);
  EXPECT_EQ(b.ObstacleAvoidanceStandoffDistance, 100);
  EXPECT_EQ(b.ObstacleAvoidanceStandoffColorPercentage, 50);
  // The real core must give the same values as the fixed defaults that the destructor puts back,
  // or tests using those would describe a different robot.
  EXPECT_EQ(GetBehaviorMotionDefaults(), testing::StartMotionDefaults());
}

TEST_F(BehaviorRobotTest, DefaultsAreReadOnceAndTruncated) {
  ASSERT_TRUE(m_rig.Ready());
  robot::CRobot& robot = m_rig.Robot();
  // The conversion to whole numbers drops the fraction toward zero: 33.9 gives 33, -4.7 gives -4,
  // and the fraction 0.259 becomes 25.9 percent and then 25.
  robot.m_speeds.fixedLinear = 33.9;
  robot.m_speeds.faceObjectAngular = -4.7;
  robot.SetStandoffColorFraction(0.259);
  const CBehavior first;
  EXPECT_EQ(first.MotionLinearFixed, 33);
  EXPECT_EQ(first.MotionAngularFaceObject, -4);
  EXPECT_EQ(first.ObstacleAvoidanceStandoffColorPercentage, 25);

  // Later changes of the robot core do not change the defaults.
  robot.m_speeds.fixedLinear = 50.0;
  EXPECT_EQ(CBehavior().MotionLinearFixed, 33);

  // Unless the fixed angular speed read was 0: then every new record reads again.
  SetBehaviorMotionDefaultsSource(
      [this] { return ReadBehaviorMotionDefaults(m_rig.Robot(), DetectorDefaults{}); });
  // Setting the source again has dropped the stored defaults, so the next record sees 50 and not
  // 33. With 0 as fixed angular speed the reading is not kept, and a change to 60 shows at once.
  robot.m_speeds.fixedAngular = 0.0;
  EXPECT_EQ(CBehavior().MotionLinearFixed, 50);
  robot.m_speeds.fixedLinear = 60.0;
  EXPECT_EQ(CBehavior().MotionLinearFixed, 60);
}

TEST_F(BehaviorRobotTest, ApplyMotionSettings) {
  ASSERT_TRUE(m_rig.Ready());
  CBehavior b;
  // Each setting gets a value of its own, so one speed stored in another's place would fail below.
  b.MotionAngularFixed = 31;
  b.MotionAngularFaceColor = 32;
  b.MotionAngularDriveToColor = 33;
  b.MotionAngularFaceObject = 34;
  b.MotionAngularDriveToObject = 35;
  b.MotionLinearFixed = 21;
  b.MotionLinearDriveToColor = 22;
  b.MotionLinearDriveToObject = 23;
  b.MotionPowerStopped = 20;
  b.MotionPowerMoving = 50;
  b.ObstacleAvoidanceStandoffDistance = 75;
  b.ObstacleAvoidanceStandoffColorPercentage = 40;
  robot::CRobot& robot = m_rig.Robot();
  b.ApplyMotionSettings(robot);

  const robot::MotionSpeeds& speeds = robot.m_speeds;
  EXPECT_DOUBLE_EQ(speeds.fixedAngular.load(), 31.0);
  EXPECT_DOUBLE_EQ(speeds.faceColorAngular.load(), 32.0);
  EXPECT_DOUBLE_EQ(speeds.driveToColorAngular.load(), 33.0);
  EXPECT_DOUBLE_EQ(speeds.faceObjectAngular.load(), 34.0);
  EXPECT_DOUBLE_EQ(speeds.driveToObjectAngular.load(), 35.0);
  EXPECT_DOUBLE_EQ(speeds.fixedLinear.load(), 21.0);
  EXPECT_DOUBLE_EQ(speeds.driveToColorLinear.load(), 22.0);
  EXPECT_DOUBLE_EQ(speeds.driveToObjectLinear.load(), 23.0);
  EXPECT_DOUBLE_EQ(robot.GetStoppedPower(), 20.0);
  EXPECT_DOUBLE_EQ(robot.GetMovingPower(), 50.0);
  // Without obstacle avoidance the stand-off values are left alone.
  EXPECT_DOUBLE_EQ(robot.GetStandoffDistance(), 100.0);
  EXPECT_DOUBLE_EQ(robot.GetStandoffColorFraction(), 0.5);

  // The boards drive with the moving power: 50 percent is motor command 11750.
  ASSERT_EQ(robot.MoveVW(10.0, 0.0), robot::RS_SUCCESS);
  for (int i = 0; i < 5; ++i) m_rig.Step();
  EXPECT_EQ(MotorCommand(0), 11750);
  EXPECT_EQ(MotorCommand(1), 11750);

  b.MotionAvoidObstacles = 1;
  b.ApplyMotionSettings(robot);
  EXPECT_DOUBLE_EQ(robot.GetStandoffDistance(), 75.0);
  // The record holds percent and the robot a fraction, so 40 arrives as 0.4. The call is repeated
  // because the first one, with avoidance off, skipped the stand-off values.
  EXPECT_DOUBLE_EQ(robot.GetStandoffColorFraction(), 0.4);
}

}  // namespace
}  // namespace orvo::behaviors
