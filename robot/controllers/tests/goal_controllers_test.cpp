// The trackers and the goal and reaction controllers one step at a time, on a virtual clock,
// for the branches the closed-loop runs do not pin down.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "robot/color_tracker.h"
#include "robot/config_file.h"
#include "robot/controllers/dock_object_controller.h"
#include "robot/controllers/face_controller.h"
#include "robot/controllers/goto_color_controller.h"
#include "robot/controllers/object_goal_controller.h"
#include "robot/controllers/reaction_controllers.h"
#include "robot/object_tracker.h"
#include "robot/target_record.h"

namespace orvo::robot {
namespace {

constexpr double kDeg = M_PI / 180.0;

// Puts both trackers on one virtual clock, one target record and a pose that the tests move by
// hand. A test reports a sighting with See, asks State for the next step's input and hands that to
// the controller under test.
class GoalControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source reads m_pose at each call, so a test moves the robot for the tracker by assigning
    // to m_pose.
    m_objects.SetPoseSource([this](Pose* pose) {
      *pose = m_pose;
      return true;
    });
    m_objects.SetObjectName("poster");
  }
  void TearDown() override { ConfigFile::DeleteAll(); }

  RobotState State(std::uint32_t advanceMs = 10) {
    // The clock moves before the state is filled, so a sighting made just before State() is
    // advanceMs old when the controller steps.
    m_clock.AdvanceMs(advanceMs);
    RobotState state;
    state.timeStamp = m_clock.TimerMs();
    state.x = m_pose.x;
    state.y = m_pose.y;
    state.theta = m_pose.theta;
    state.wheelBase = 38.0;
    state.adR = 255;
    return state;
  }
  // A sighting straight ahead (or `column` of 640) at `distance` from the current pose.
  void See(double distance, int column = 320) {
    m_objects.Update(true, "poster", column, 640, distance);
  }

  // The trackers below take the clock and the target record by reference, so these two stay
  // declared ahead of them. Starting at 5000 keeps the time of a sighting apart from the 0 that
  // stands for none.
  platform::VirtualClock m_clock{5000};
  TargetRecord m_targets{m_clock};
  ObjectTracker m_objects{62.0, m_targets, m_clock};
  ColorTracker m_colors{62.0, m_targets, m_clock};
  ConfigFile& m_config = *ConfigFile::Open("/nonexistent/goal-config.txt");
  Pose m_pose;
};

// Bearings are positive to the left: in a 62 degree view, column 0 lies 31 degrees left of the
// centre. Choosing another object must forget the sighting of the previous one.
TEST_F(GoalControllersTest, ObjectTrackerBearingsAndDeadReckoning) {
  EXPECT_FALSE(m_objects.Get().found);
  EXPECT_EQ(m_objects.Get().timeStamp, 0u);
  See(100.0, 320);
  EXPECT_NEAR(m_objects.Get().bearing, 0.0, 1e-12);
  See(100.0, 0);
  EXPECT_NEAR(m_objects.Get().bearing, 31.0 * kDeg, 1e-9);
  // Lost while the robot turns 90 degrees to the left: the object is now to the right.
  See(150.0, 320);
  // The object was seen at (150, 0) with heading 0. After a turn on the spot to 90 degrees it is
  // still 150 cm away, now at -90 degrees, while the target record keeps the same floor position.
  m_pose.theta = 90 * kDeg;
  m_objects.Update(false, nullptr, 0, 640, 0.0);
  const ObjectTrack track = m_objects.Get(&m_pose);
  EXPECT_FALSE(track.found);
  EXPECT_NEAR(track.bearing, -90 * kDeg, 1e-9);
  EXPECT_NEAR(track.distance, 150.0, 1e-9);
  EXPECT_NEAR(m_targets.Get().x, 150.0, 1e-9);
  m_objects.SetObjectName("cup");
  EXPECT_FALSE(m_objects.Get().found);
  EXPECT_EQ(m_objects.Get().timeStamp, 0u);
}

TEST_F(GoalControllersTest, ColorTrackerLargestBlob) {
  using vision::ColorBlob;
  // Equal areas: the first; only lines (area 0): the first; empty: detected cleared only.
  m_colors.Update({{0, 20, 10, 10, 100, 15}, {50, 20, 60, 10, 500, 15}}, 640);
  ColorTrack track = m_colors.Get();
  EXPECT_TRUE(track.detected);
  EXPECT_EQ(track.area, 100u);
  EXPECT_NEAR(track.bearing, -std::atan2(100 - 320.0, 320.0 / std::tan(31 * kDeg)), 1e-12);
  // The second blob is centred at column 600 and would give a negative bearing, so the sign
  // checked below tells which of the two was taken.
  m_colors.Update({{0, 10, 0, 10, 10, 10}, {5, 5, 5, 9, 600, 7}}, 640);
  track = m_colors.Get();
  EXPECT_EQ(track.area, 0u);
  EXPECT_GT(track.bearing, 0.0);  // the first blob, left of the centre
  m_colors.Update({}, 640);
  EXPECT_FALSE(m_colors.Get().detected);
  EXPECT_EQ(m_colors.Get().area, 0u);
}

// The cases share one controller, so they also show that it drives again after a success once the
// distance has changed.
TEST_F(GoalControllersTest, GotoObjectSpeedsAndTheStop) {
  SimpleController gotoObject("goto_object", m_config, m_objects, true);
  gotoObject.SetStop(60.96, 8.0);
  gotoObject.SetSpeeds(20.0, 20 * kDeg);
  gotoObject.SetTimes(60.0, 10.0, m_clock.TimerMs());
  struct Case {
    double distance;
    double v;  // expected wheel speed
    RobotStatus status;
  };
  // 61 cm is 0.04 from the stop distance and ends the command. An error of -30 gives -0.3 * 20 =
  // -6 cm/s, and 150 is limited to the full 20. An error of 10 would give a factor of 0.1, is
  // raised to 0.3 and makes 6.
  for (const Case& c : {Case{61.0, 0.0, RS_SUCCESS}, Case{60.96 - 30.0, -6.0, RS_EXECUTING},
                        Case{60.96 + 150.0, 20.0, RS_EXECUTING},
                        Case{60.96 + 10.0, 6.0, RS_EXECUTING}}) {
    // The object is straight ahead, so there is no turn and both wheels must run at the same
    // speed.
    See(c.distance);
    RobotState state = State();
    ASSERT_TRUE(gotoObject.Step(&state));
    EXPECT_EQ(state.status, c.status) << c.distance;
    EXPECT_NEAR(state.vL, c.v, 1e-9) << c.distance;
    EXPECT_NEAR(state.vR, c.v, 1e-9) << c.distance;
  }
}

// The advances add up from SetTimes: 0.5 s, 4.0 s, 5.01 s and 70.01 s. Each lands in a different
// phase of a command that never gets a sighting, so changing one of them shifts all the later
// ones.
TEST_F(GoalControllersTest, GotoObjectNeverSeenWaitsSearchesThenFails) {
  SimpleController gotoObject("goto_object", m_config, m_objects, true);
  gotoObject.SetSpeeds(20.0, 20 * kDeg);
  gotoObject.SetTimes(60.0, 10.0, m_clock.TimerMs());
  // Within the track time of the command's start: not yet lost.
  RobotState state = State(500);
  gotoObject.Step(&state);
  EXPECT_EQ(state.status, RS_EXECUTING);
  state = State(3500);
  gotoObject.Step(&state);
  EXPECT_EQ(state.status, RS_LOST_TARGET);
  EXPECT_EQ(state.vL, 0.0);
  state = State(1010);  // 5.01 s: spinning at 20 degrees/s
  gotoObject.Step(&state);
  EXPECT_EQ(state.status, RS_LOST_TARGET);
  // The wheel difference divided by the wheel base of 38 cm gives back the angular speed.
  EXPECT_NEAR((state.vR - state.vL) / 38.0, 20 * kDeg, 1e-9);
  state = State(65000);  // 70.01 s: search time + lost time-out
  gotoObject.Step(&state);
  EXPECT_EQ(state.status, RS_FAILED);
}

TEST_F(GoalControllersTest, FaceObjectEndsWithinTheThresholdAfterASighting) {
  FaceObjectController face("face_object", m_config, m_objects);
  RobotState state = State();
  face.Start(&state);
  face.Arm(5 * kDeg, -180 * kDeg, 180 * kDeg, 10 * kDeg, 360 * kDeg);
  // The column for 3 degrees to the left: 320 * 0.0524 / 0.6009 is 27.9, cut to 27, so the object
  // appears at column 293, about 2.9 degrees off and within the 5 degrees armed above.
  See(100.0, 320 - static_cast<int>(320 * std::tan(3 * kDeg) / std::tan(31 * kDeg)));
  state = State();
  face.Step(&state);
  EXPECT_EQ(state.status, RS_SUCCESS);
  EXPECT_EQ(state.vL, 0.0);
}

// The stop distance here is 8 cm, so a sighting at 6 cm ends the command at once.
TEST_F(GoalControllersTest, DockObjectEndings) {
  DockObjectController dock("dock_object", m_config, m_objects);
  // Within the stop threshold of the stop distance, with the object in view.
  See(6.0);
  RobotState state = State();
  state.adR = 255;
  dock.Step(&state);
  EXPECT_EQ(state.status, RS_SUCCESS);
  See(40.0);
  state = State();
  dock.Step(&state);
  EXPECT_EQ(state.status, RS_EXECUTING);
  EXPECT_NEAR(state.vL, 6.4, 1e-9);  // |40 - 8| / 5
  // There is no new sighting, so the object is still taken to be about 40 cm away; the adR of 0 is
  // what ends the command this time.
  state = State();
  state.adR = 0;
  dock.Step(&state);
  EXPECT_EQ(state.status, RS_SUCCESS);
}

// The goal is an area of 400 pixels within 30 s. The first blob is 10 by 10 pixels and keeps the
// robot driving; the later one is 20 by 20 and reaches the goal exactly.
TEST_F(GoalControllersTest, GotoColorGoalWaitAndTimeOut) {
  GotoColor gotoColor("goto_color", m_colors, m_clock);
  gotoColor.SetGoal(400.0, 30.0);
  m_colors.Update({{300, 20, 310, 10, 305, 15}}, 640);  // 100 pixels
  RobotState state = State();
  gotoColor.Step(&state);
  EXPECT_EQ(state.status, RS_EXECUTING);
  EXPECT_GT(state.vL, 0.0);
  // A sighting older than a second stops the wheels without ending the command.
  state = State(1500);
  gotoColor.Step(&state);
  EXPECT_EQ(state.status, RS_EXECUTING);
  EXPECT_EQ(state.vL, 0.0);
  m_colors.Update({{300, 30, 320, 10, 310, 20}}, 640);  // 400 pixels
  state = State();
  gotoColor.Step(&state);
  EXPECT_EQ(state.status, RS_SUCCESS);
  m_colors.Update({}, 640);
  // Arms the command again after its success and restarts the time-out, so the 30001 ms below are
  // just past the 30 s.
  gotoColor.SetGoal(400.0, 30.0);
  state = State(30001);
  gotoColor.Step(&state);
  EXPECT_EQ(state.status, RS_FAILED);
}

// The two advances come to 1001 ms, one past the back-off time. The second round has a speed of 0,
// so a robot hit while standing also waits out the full second before it reports the collision.
TEST_F(GoalControllersTest, BumpBacksOffForASecond) {
  BumpController bump("bump", m_clock);
  for (double speed : {20.0, 0.0}) {
    bump.SetGoal(speed, speed);
    RobotState state = State(500);
    bump.Step(&state);
    EXPECT_EQ(state.status, RS_REACTING_TO_COLLISION);
    EXPECT_EQ(state.vL, -speed);
    state = State(501);
    bump.Step(&state);
    EXPECT_EQ(state.status, RS_COLLIDED);
    EXPECT_EQ(state.vL, 0.0);
  }
}

TEST_F(GoalControllersTest, TargetMarkingTurnsThenDrives) {
  TargetMarking marking("target_marker", m_targets, m_clock);
  // The target is 3 degrees to the left, inside the 5 degrees that count as done, so the first
  // step succeeds.
  m_targets.Set(100.0 * std::cos(3 * kDeg), 100.0 * std::sin(3 * kDeg));
  marking.SetTimeout(120.0);
  RobotState state = State();
  marking.Step(&state);
  EXPECT_EQ(state.status, RS_SUCCESS);

  m_targets.Set(0.0, 100.0);  // 90 degrees to the left
  // Starts the turn-only time again. The next step falls at 3.0 s and must turn in place; the one
  // after it, at 4.5 s, is past the 4 s and must drive as well.
  marking.SetTimeout(120.0);
  state = State(3000);
  marking.Step(&state);
  EXPECT_EQ(state.status, RS_REACQUIRING);
  EXPECT_NEAR(state.vL + state.vR, 0.0, 1e-9);                  // in place
  EXPECT_NEAR((state.vR - state.vL) / 38.0, 10 * kDeg, 1e-9);   // at 10 degrees/s
  state = State(1500);
  marking.Step(&state);
  // The mean of the two wheels cancels the turn and leaves the forward speed.
  EXPECT_NEAR((state.vL + state.vR) / 2, 8.0, 1e-9);
}

// A name shown by GetParameterName must also be accepted by SetParameter. For the object
// controller "maxVelocity" sets the same value as "maxV"; for the face controller "turnFactor" is
// what MaxW() returns.
TEST_F(GoalControllersTest, ListedParameterNamesAreTaken) {
  SimpleController follow("follow_object", m_config, m_objects, false);
  EXPECT_EQ(follow.SetParameter("maxVelocity", "15"), 1);
  EXPECT_EQ(follow.MaxV(), 15.0);
  EXPECT_EQ(follow.SetParameter("maxV", "abc"), 0);
  FaceColorController face("face_color", m_config, m_colors);
  EXPECT_STREQ(face.GetParameterName(2), "turnFactor");
  EXPECT_EQ(face.SetParameter("turnFactor", "0.5"), 1);
  EXPECT_EQ(face.MaxW(), 0.5);
  EXPECT_EQ(face.GetParameterName(5), nullptr);
}

}  // namespace
}  // namespace orvo::robot
