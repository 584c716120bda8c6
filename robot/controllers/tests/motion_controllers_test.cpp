// move_vw, goto_xy and rotate on their own: their arithmetic against a lock-step simulated base
// on a virtual clock, their tuning keys, parameters and reports.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"
#include "robot/config_file.h"
#include "robot/controllers/rotate2_controller.h"
#include "robot/controllers/tests/lock_step_base.h"
#include "robot/controllers/vw_controller.h"
#include "robot/controllers/xy2_controller.h"
#include "robot/target_record.h"

namespace orvo::robot {
namespace {

using testing::LockStepBase;

constexpr double kDeg = std::numbers::pi / 180.0;

double LinearOf(const RobotState& s) { return (s.vL + s.vR) * 0.5; }              // [cm/s]
// Positive when the right wheel is the faster one, which turns the robot to the left.
double AngularOf(const RobotState& s) { return (s.vR - s.vL) / s.wheelBase; }  // [rad/s]

class MotionControllersTest : public ::testing::Test {
 protected:
  void TearDown() override { ConfigFile::DeleteAll(); }

  // Each call overwrites the same config.txt before opening it, so a test that needs two
  // configurations builds each controller straight from its own call. Empty text leaves the keys
  // at their defaults.
  ConfigFile& Config(const std::string& text = "") {
    platform::testing::WriteFileText(m_folder.File("config.txt"), text);
    return *ConfigFile::Open(m_folder.File("config.txt"));
  }

  platform::testing::TempDir m_folder;
  // Must stay declared before m_base and m_record, which are both constructed from it.
  platform::VirtualClock m_clock{5000};
  LockStepBase m_base{m_clock};
  TargetRecord m_record{m_clock};
};

// ---- move_vw -----------------------------------------------------------------------------------

TEST_F(MotionControllersTest, MoveVwAtRestToZeroEndsAtOnceSendingNothing) {
  VWController controller("move_vw", Config());
  RobotState idle = m_base.State();
  EXPECT_FALSE(controller.Step(&idle));
  EXPECT_EQ(idle.status, RS_IDLE);  // not armed
  controller.SetVW(0, 0, 50, 90);
  // Starts as true so that the false expected below can only come from Cycle(). A new base has 0
  // as its last sent velocities, so the target counts as both reached and told on the first step.
  bool sent = true;
  const RobotState state = m_base.Cycle(controller, &sent);
  EXPECT_EQ(state.status, RS_SUCCESS);
  EXPECT_FALSE(sent);
}

TEST_F(MotionControllersTest, MoveVwReachesItsVelocitiesThenEnds) {
  VWController controller("move_vw", Config());
  controller.SetVW(20, 10, 20, 10);  // av 20 cm/s^2, aw 10 deg/s^2 -> at least 20 deg/s^2
  const RobotState first = m_base.Cycle(controller);
  EXPECT_EQ(first.status, RS_EXECUTING);
  // The linear change needs 1 s at 20 cm/s^2; the angular one 0.5 s at 20 deg/s^2.
  EXPECT_NEAR(first.vL, 20 - 19 * 10 * kDeg, 1e-9);
  // Each wheel differs from v by w times half the wheel base: 19 cm * 0.1745 rad/s = 3.316, so the
  // left wheel gets 16.684 cm/s and the right one 23.316.
  EXPECT_NEAR(first.vR, 20 + 19 * 10 * kDeg, 1e-9);
  EXPECT_NEAR(first.aL, first.vL / 1.0, 1e-9);  // signed, over the longer time
  const auto states = m_base.RunToEnd(controller);
  ASSERT_EQ(states.back().status, RS_SUCCESS);
  const RobotState end = m_base.State();
  // The bounds equal the controller's own tolerances, 0.5 cm/s and 0.5 deg/s, within which it
  // calls the target reached.
  EXPECT_NEAR((end.curVelL + end.curVelR) * 0.5, 20, 0.5);
  EXPECT_NEAR((end.curVelR - end.curVelL) / 38.0, 10 * kDeg, 0.5 * kDeg);
  // Done: the next step reports idle and sends nothing.
  RobotState after = m_base.State();
  EXPECT_FALSE(controller.Step(&after));
  EXPECT_EQ(after.status, RS_IDLE);
}

// A stop a few milliseconds after a start: the profiles have barely left 0, within the
// tolerance of the stop's target, but the boards head for the start's speed. The stop is sent.
TEST_F(MotionControllersTest, MoveVwStopRightAfterAStartIsSentToTheBoards) {
  // The wheels gain 0.07 cm/s per millisecond, so after 7 ms they run at 0.49 cm/s, still inside
  // the 0.5 tolerance. After 8 ms they would be at 0.56 and the stop would take the ordinary path.
  for (std::uint32_t delayMs : {0u, 1u, 4u, 7u}) {
    SCOPED_TRACE(delayMs);
    LockStepBase base{m_clock};
    VWController controller("move_vw", Config());
    controller.SetVW(10, 0, 10, 0);
    RobotState state = base.State();
    ASSERT_TRUE(controller.Step(&state));
    // Step, send and run are done by hand because Cycle() lets a full 10 ms pass, which is longer
    // than the delays tested here.
    base.Send(state.vL, state.vR);
    base.Run(delayMs);
    controller.SetVW(0, 0, 50, 90);
    bool sent = false;
    const RobotState stop = base.Cycle(controller, &sent);
    EXPECT_TRUE(sent);
    EXPECT_EQ(stop.vL, 0.0);
    EXPECT_EQ(stop.vR, 0.0);
    ASSERT_EQ(base.RunToEnd(controller).back().status, RS_SUCCESS);
    // If the start's 10 cm/s were still the boards' target, the wheels would be back at that speed
    // well within this second.
    base.Run(1000);
    EXPECT_EQ(base.State().curVelL, 0.0);
    EXPECT_EQ(base.State().curVelR, 0.0);
  }
}

TEST_F(MotionControllersTest, MoveVwStartValuesAndParameters) {
  // A single zero acceleration keeps the controller unarmed, even though a velocity is configured.
  VWController unarmed("move_vw", Config("[debug]\nvw_controller_v=10\nvw_controller_av=0\n"));
  RobotState state = m_base.State();
  EXPECT_FALSE(unarmed.Step(&state));
  EXPECT_EQ(state.status, RS_IDLE);

  VWController armed("move_vw", Config("[debug]\nvw_controller_v=10\nvw_controller_w=0\n"
                                       "vw_controller_av=5\nvw_controller_aw=30\n"));
  state = m_base.State();
  EXPECT_TRUE(armed.Step(&state));
  EXPECT_DOUBLE_EQ(state.vL, 10.0);

  VWController controller("move_vw", Config());
  // The velocities double as accelerations here, so aw would be 0; SetVW() raises it to its
  // minimum of 20 deg/s^2, and the step never has a zero acceleration to divide by.
  EXPECT_EQ(controller.SetParameter("v,w", "10, 0"), 1);
  state = m_base.State();
  EXPECT_TRUE(controller.Step(&state));
  EXPECT_DOUBLE_EQ(LinearOf(state), 10.0);
  EXPECT_EQ(controller.SetParameter("v,w,av,aw", "0,45,10,90"), 1);
  state = m_base.State();
  EXPECT_TRUE(controller.Step(&state));
  EXPECT_NEAR(AngularOf(state), 45 * kDeg, 1e-12);
  // Refused texts change nothing.
  EXPECT_EQ(controller.SetParameter("v,w", "fast"), 0);
  // The count of numbers has to match the name: three values for four fields are refused as a
  // whole, not applied in part.
  EXPECT_EQ(controller.SetParameter("v,w,av,aw", "1,2,3"), 0);
  EXPECT_EQ(controller.SetParameter("speed", "1"), 0);
  // State() does not fill vL and vR, so the velocities checked below come from this step alone and
  // show that the 45 deg/s command survived the refusals.
  state = m_base.State();
  EXPECT_TRUE(controller.Step(&state));
  EXPECT_NEAR(AngularOf(state), 45 * kDeg, 1e-12);
}

// ---- goto_xy -----------------------------------------------------------------------------------

TEST_F(MotionControllersTest, DriveDistanceProfile) {
  XY2Controller controller("goto_xy", Config(), m_record);
  RobotState start = m_base.State();
  controller.Start(&start);
  controller.DriveDistance(100, false);
  const auto states = m_base.RunToEnd(controller);
  ASSERT_EQ(states.back().status, RS_SUCCESS);
  // The last state is left out because it carries the stop, whose velocities are 0 and do not
  // follow the profile.
  for (std::size_t i = 0; i + 1 < states.size(); ++i) {
    const RobotState& s = states[i];
    // The record's x is the pose the controller stepped on, so the expected speed is worked out
    // from the same distance it used. The drive runs along x, which makes the difference the whole
    // distance.
    const double distance = 100.0 - s.x;
    const double v = LinearOf(s);
    if (distance >= 50.0) {
      EXPECT_NEAR(v, 20.0, 1e-9) << "at " << s.x;  // full speed from 50 cm away
    } else {
      // Inside 50 cm the speed falls in proportion to the distance: 25 cm gives 25 / 50 * 20 = 10
      // cm/s. Below 12.5 cm the 5 cm/s minimum takes over, so the robot does not creep ever slower
      // toward the point.
      EXPECT_NEAR(v, std::max(5.0, distance / 50.0 * 20.0), 0.01) << "at " << s.x;
    }
    EXPECT_NEAR(AngularOf(s), 0.0, 1e-9);
  }
  // It stops closer than 3 cm, with the stop's accelerations at least 20 cm/s^2.
  const RobotState& stop = states.back();
  EXPECT_EQ(stop.vL, 0.0);
  EXPECT_EQ(stop.vR, 0.0);
  EXPECT_GE(stop.aL, 20.0);
  EXPECT_LT(100.0 - stop.x, 3.0);
  // At 5 cm/s a cycle covers only about 0.05 cm, so the stop is decided just inside the 3 cm
  // threshold and 2.5 is a generous lower bound.
  EXPECT_GT(100.0 - stop.x, 2.5);
  // Compared with the stop record and not with the base, which has moved for one more period since
  // that step.
  EXPECT_NEAR(controller.DistanceToTarget(), 100.0 - stop.x, 1e-9);
  // The point was placed in the target record.
  EXPECT_NEAR(m_record.Get().x, 100.0, 1e-9);
  // Done: idle.
  RobotState after = m_base.State();
  EXPECT_FALSE(controller.Step(&after));
  EXPECT_EQ(after.status, RS_IDLE);
}

TEST_F(MotionControllersTest, DriveDistanceBackward) {
  XY2Controller controller("goto_xy", Config(), m_record);
  controller.DriveDistance(-40, true);
  const auto states = m_base.RunToEnd(controller);
  ASSERT_EQ(states.back().status, RS_SUCCESS);
  EXPECT_LT(LinearOf(states.front()), 0.0);
  // The stop comes up to 3 cm short of the point; the other 0.5 cm is margin.
  EXPECT_NEAR(m_base.X(), -40.0, 3.5);
  // An unchanged heading shows that the robot reversed to the point instead of turning round.
  EXPECT_NEAR(m_base.Theta(), 0.0, 1e-6);
}

TEST_F(MotionControllersTest, PointsToTheSideSteerUntilTwentyCentimetresOff) {
  XY2Controller controller("goto_xy", Config(), m_record);
  RobotState start = m_base.State();
  controller.Start(&start);
  // Backward is ignored for a point off the axis: the robot turns and drives forward.
  controller.SetTarget(40, 50, true);
  const auto states = m_base.RunToEnd(controller);
  ASSERT_EQ(states.back().status, RS_SUCCESS);
  EXPECT_GT(LinearOf(states.front()), 0.0);
  EXPECT_GT(AngularOf(states.front()), 0.0);  // to the left
  for (const RobotState& s : states) {
    const double distance = std::hypot(40.0 - s.x, 50.0 - s.y);
    // 30 deg/s is the turning limit when the configuration sets no max_w; the 1e-9 only absorbs
    // rounding.
    EXPECT_LE(std::fabs(AngularOf(s)), 30 * kDeg + 1e-9);
    if (distance < 20.0 && s.status == RS_EXECUTING) {
      EXPECT_NEAR(AngularOf(s), 0.0, 1e-9);
    }
  }
  // Wider than the 3 cm stop distance, since a heading error left at 20 cm is no longer steered
  // out.
  EXPECT_NEAR(m_base.X(), 40.0, 5.0);
  EXPECT_NEAR(m_base.Y(), 50.0, 5.0);
}

TEST_F(MotionControllersTest, DrivingPastThePointEndsTheMotion) {
  // Hardly any turning: the robot drives straight past a point 30 cm to its left. It once had
  // the point ahead, came within 50 cm, and then the point fell behind it.
  XY2Controller controller("goto_xy", Config("[goto_xy]\nmax_w=0.001\n"), m_record);
  RobotState start = m_base.State();
  controller.Start(&start);
  controller.SetTarget(40, 30, false);
  const auto states = m_base.RunToEnd(controller);
  ASSERT_EQ(states.back().status, RS_SUCCESS);
  // Driving along x, the robot gets no closer than about 30 cm, when x is 40. A distance above 25
  // therefore rules out the normal stop at the threshold.
  EXPECT_GT(controller.DistanceToTarget(), 25.0);  // not by reaching it
  EXPECT_GT(m_base.X(), 40.0);
  // The end must come soon after the point is passed at x = 40, not merely at some time.
  EXPECT_LT(m_base.X(), 45.0);
}

TEST_F(MotionControllersTest, GotoXyTuningParametersAndReport) {
  XY2Controller tuned("goto_xy", Config("[goto_xy]\nmax_velocity=15\nmin_velocity=4\n"
                                        "max_w=0.25\nstop_threshold=2\n"),
                      m_record);
  EXPECT_EQ(tuned.MaxV(), 15.0);
  EXPECT_EQ(tuned.MinV(), 4.0);
  EXPECT_EQ(tuned.MaxW(), 0.25);
  EXPECT_EQ(tuned.StopThreshold(), 2.0);

  XY2Controller controller("goto_xy", Config(), m_record);
  // This parameter is in rad/s, while SetSpeeds() below takes its angular limit in degrees per
  // second: 45 becomes 0.785398.
  EXPECT_EQ(controller.SetParameter("maxW", "0.3"), 1);
  EXPECT_EQ(controller.MaxW(), 0.3);
  EXPECT_EQ(controller.SetParameter("maxV", "12"), 1);
  EXPECT_EQ(controller.SetParameter("minV", "3"), 1);
  EXPECT_EQ(controller.MaxV(), 12.0);
  EXPECT_EQ(controller.SetParameter("maxV", "twelve"), 0);
  EXPECT_EQ(controller.MaxV(), 12.0);
  EXPECT_EQ(controller.SetParameter("maxVelocity", "30"), 0);  // listed, not taken
  controller.SetSpeeds(0, 0);  // 0 keeps both limits
  EXPECT_EQ(controller.MaxV(), 12.0);
  EXPECT_EQ(controller.MaxW(), 0.3);
  controller.SetSpeeds(18, 45);
  EXPECT_EQ(controller.MaxV(), 18.0);
  EXPECT_NEAR(controller.MaxW(), 45 * kDeg, 1e-12);

  EXPECT_EQ(controller.SetParameter("target(x,y)", "30,40"), 1);
  RobotState state = m_base.State();
  EXPECT_TRUE(controller.Step(&state));
  std::string report;
  controller.Report(&state, &report);
  // The point (30, 40) seen from the origin is 50 cm away at atan2(40, 30) = 53.1301 degrees; the
  // bearing is printed in degrees but maxW in rad/s. The velocity is 0 because the base has not
  // run yet, although the step has already commanded a speed.
  EXPECT_EQ(report,
            "velocity:  0\r\ndistance:  50\r\nbearing:  53.1301\r\nx:  30.00\r\ny:  40.00\r\n\r\n"
            "maxV:  18\r\nminV:  3\r\nmaxW:  0.785398\r\nstopThreshold:  3\r\n"
            "missCount:  0\r\n\r\n");
}

TEST_F(MotionControllersTest, GotoXyStartTargetFromTheConfiguration) {
  // One coordinate in the file is enough to arm the controller: the first step drives without a
  // call to Start() or SetTarget().
  XY2Controller controller("goto_xy", Config("[debug]\ntarget_x=25\n"), m_record);
  RobotState state = m_base.State();
  EXPECT_TRUE(controller.Step(&state));
  EXPECT_EQ(state.status, RS_EXECUTING);
  EXPECT_NEAR(controller.DistanceToTarget(), 25.0, 1e-9);
}

TEST_F(MotionControllersTest, GotoXyTargetsAreRelativeToThePoseAtStart) {
  // Turned by 90 degrees and 10 cm along: "ahead" is along y.
  XY2Controller controller("goto_xy", Config(), m_record);
  // Only this copy of the record is changed; the base itself stays at the origin, so the expected
  // values depend on the pose handed to Start().
  RobotState pose = m_base.State();
  pose.x = 10.0;
  pose.theta = 90 * kDeg;
  controller.Start(&pose);
  controller.SetTarget(20, 5, false);
  // With the heading at 90 degrees, 20 ahead adds 20 to y and 5 to the left takes 5 from x: (10 -
  // 5, 0 + 20) = (5, 20).
  EXPECT_NEAR(m_record.Get().x, 10.0 - 5.0, 1e-9);
  EXPECT_NEAR(m_record.Get().y, 20.0, 1e-9);
  // Absolute coordinates bypass the start pose, so they arrive in the record unchanged and can be
  // compared exactly.
  controller.SetTargetAbs(-7, 3);
  EXPECT_EQ(m_record.Get().x, -7.0);
  EXPECT_EQ(m_record.Get().timeStamp, m_clock.TimerMs());
}

// ---- rotate ------------------------------------------------------------------------------------

TEST_F(MotionControllersTest, RotateTurnsOnePercentMoreAndStopsWithinTwoDegrees) {
  for (double degrees : {90.0, -90.0, 30.0, 270.0}) {
    SCOPED_TRACE(degrees);
    // A new clock and base for each angle, so that every turn starts at rest with heading 0.
    platform::VirtualClock clock{5000};
    LockStepBase base{clock};
    Rotate2Controller controller("rotate", Config());
    RobotState start = base.State();
    controller.Start(&start);
    controller.SetRotation(degrees);
    // The factor is 91/90: a request for 90 degrees aims at 91, and one for 270 at 273.
    EXPECT_NEAR(controller.Rotation(), degrees * 1.011111111111111 * kDeg, 1e-12);
    const auto states = base.RunToEnd(controller);
    ASSERT_EQ(states.back().status, RS_SUCCESS);
    // The remainder brings the difference into -pi..pi, so the check also holds if the heading
    // wraps: 273 degrees and -87 degrees count as the same.
    const double turned = std::remainder(base.Theta() - degrees * 1.011111111111111 * kDeg,
                                         2 * std::numbers::pi);
    EXPECT_LT(std::fabs(turned), 2.2 * kDeg);
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
      const double w = AngularOf(states[i]);
      // Never slower than 5 deg/s, never faster than the full 45 deg/s, always toward the end.
      EXPECT_GE(std::fabs(w), 5 * kDeg - 1e-9);
      EXPECT_LE(std::fabs(w), 45 * kDeg + 1e-9);
      // Opposite and equal wheel speeds keep the robot turning on the spot.
      EXPECT_NEAR(LinearOf(states[i]), 0.0, 1e-9);
    }
    EXPECT_EQ(states.back().vL, 0.0);
  }
}

TEST_F(MotionControllersTest, RotateAfterCrossingTheTargetTurnsBackSlowly) {
  Rotate2Controller controller("rotate", Config());
  RobotState state = m_base.State();
  controller.Start(&state);
  controller.SetRotation(20);
  state = m_base.State();
  controller.Step(&state);  // the first step takes the heading
  state = m_base.State();
  // The heading is overwritten in the record alone, which puts the robot past its target without
  // simulating an overshoot.
  state.theta = 40 * kDeg;  // far past the target (20.2 degrees)
  controller.Step(&state);
  // Past the target the slow gain turns back: 20 deg/s for each turn factor (45 degrees) of
  // what remains (-19.8 degrees).
  const double remaining = 20 * 1.011111111111111 - 40;  // [deg]
  // With the numbers, -19.78 * 20 / 45 = -8.79 deg/s; the negative sign means turning back to the
  // right.
  EXPECT_NEAR(AngularOf(state), remaining * 20.0 / 45.0 * kDeg, 1e-9);
}

TEST_F(MotionControllersTest, RotateTuningParametersAndReport) {
  Rotate2Controller tuned("rotate", Config("[rotate]\nmax_velocity=0.5\nturn_factor=0.4\n"
                                           "[debug]\nrotation=10\n"));
  EXPECT_EQ(tuned.MaxW(), 0.5);
  RobotState state = m_base.State();
  EXPECT_TRUE(tuned.Step(&state));  // armed by [debug] rotation
  std::string report;
  tuned.Report(&state, &report);
  // The 10 degrees become 10.11 with the factor, or 0.176 rad, printed as 0.18. The threshold
  // 0.0349066 is 2 degrees in radians.
  EXPECT_EQ(report, "rotation:  0.18\r\nrotated:  0\r\nturnFactor:  0.4\r\n"
                    "bearingThreshold:  0.0349066\r\n");

  Rotate2Controller controller("rotate", Config());
  state = m_base.State();
  // Without a configured rotation the controller stays idle until one is set.
  EXPECT_FALSE(controller.Step(&state));
  EXPECT_EQ(state.status, RS_IDLE);
  controller.SetMaxW(30);
  EXPECT_NEAR(controller.MaxW(), 30 * kDeg, 1e-12);
  // Taken in rad/s, unlike SetMaxW() above, which takes degrees per second.
  EXPECT_EQ(controller.SetParameter("maxVelocity", "0.2"), 1);
  EXPECT_EQ(controller.MaxW(), 0.2);
  EXPECT_EQ(controller.SetParameter("turnFactor", "0"), 0);  // it divides
  EXPECT_EQ(controller.SetParameter("turnFactor", "-1"), 0);
  EXPECT_EQ(controller.SetParameter("turnFactor", "0.5"), 1);
  EXPECT_EQ(controller.SetParameter("rotation", "45"), 1);
  // A rotation given as text is in degrees and gets the same factor as SetRotation(): 45 becomes
  // 45.5 degrees.
  EXPECT_NEAR(controller.Rotation(), 45 * 1.011111111111111 * kDeg, 1e-12);
  EXPECT_EQ(controller.SetParameter("accelFactor", "2"), 0);
}

}  // namespace
}  // namespace orvo::robot
