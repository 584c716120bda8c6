// The robot in the room, closed loop: commands through the robot core and the simulated boards
// move the body; its true pose agrees with the robot's odometry unless slip or noise are
// injected, and a wall stops it while its odometry and wheels go on.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "sim/world/testing/closed_loop_rig.h"
#include "sim/world/world_file.h"

namespace orvo::sim::world {
namespace {

using testing::ClosedLoopOptions;
using testing::ClosedLoopRig;
constexpr double kDeg = std::numbers::pi / 180;

// The odometry pose (which starts at the origin) carried into the room from `start`.
Pose InRoom(const Pose& start, double x, double y, double theta) {
  const double c = std::cos(start.theta), s = std::sin(start.theta);
  return {start.x + c * x - s * y, start.y + s * x + c * y, start.theta + theta};
}

void Drive(ClosedLoopRig& rig, robot::RobotStatus status) {
  ASSERT_EQ(status, robot::RS_SUCCESS);
  ASSERT_TRUE(rig.StepUntilCompletion(3000));
  for (int i = 0; i < 30; ++i) rig.Step();  // the wheels come to rest
}

TEST(ClosedLoop, TheTruePoseFollowsTheOdometryWithoutSlip) {
  ClosedLoopRig rig;
  ASSERT_TRUE(rig.Ready()) << rig.Error();
  const Pose start = rig.TruePose();
  Drive(rig, rig.Robot().Robot().Move(100));
  Drive(rig, rig.Robot().Robot().Rotate(90));
  Drive(rig, rig.Robot().Robot().Move(60));

  double x, y, theta;
  rig.Robot().Robot().GetPose(&x, &y, &theta);
  EXPECT_NEAR(std::hypot(x, y), 101, 20);  // it really went somewhere
  const Pose expected = InRoom(start, x, y, theta);
  const Pose truth = rig.TruePose();
  EXPECT_NEAR(truth.x, expected.x, 0.3);
  EXPECT_NEAR(truth.y, expected.y, 0.3);
  EXPECT_NEAR(std::remainder(truth.theta - expected.theta, 2 * std::numbers::pi), 0, 0.3 * kDeg);
}

TEST(ClosedLoop, SlipAndNoiseMakeTheTruePoseDrift) {
  struct Case {
    const char* name;
    WheelSlip slip;
    double ratio;      // true distance over odometry distance
    double tolerance;
  };
  const Case cases[] = {
      {"10 % slip", {0.1, 0.0, 1}, 0.9, 0.005},
      {"5 % noise", {0.0, 0.05, 7}, 1.0, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosedLoopOptions options;
    options.slip = c.slip;
    ClosedLoopRig rig(options);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    const Pose start = rig.TruePose();
    Drive(rig, rig.Robot().Robot().Move(100));
    double x, y, theta;
    rig.Robot().Robot().GetPose(&x, &y, &theta);
    const Pose truth = rig.TruePose();
    const double travelled = std::hypot(truth.x - start.x, truth.y - start.y);
    EXPECT_NEAR(travelled / std::hypot(x, y), c.ratio, c.tolerance);
    if (c.slip.noise > 0) {
      // Each wheel errs on its own: the heading and position no longer agree exactly.
      const Pose expected = InRoom(start, x, y, theta);
      EXPECT_GT(std::hypot(truth.x - expected.x, truth.y - expected.y) +
                    std::abs(truth.theta - expected.theta),
                1e-3);
    }
  }
}

TEST(ClosedLoop, AWallStopsTheRobotAndTheFramesGoStill) {
  ClosedLoopRig rig;
  ASSERT_TRUE(rig.Ready()) << rig.Error();
  // Facing the north wall (y = 250) from 60 cm, its footprint 22 cm round.
  rig.Place({0, 190, 90 * kDeg});
  ASSERT_EQ(rig.Robot().Robot().MoveVW(20, 0), robot::RS_SUCCESS);
  const RgbImage start = rig.Picture(VisionCameraMount(), 160, 120);
  for (int i = 0; i < 100; ++i) rig.Step();  // 1 s: 20 cm on, not yet at the wall
  EXPECT_NEAR(rig.TruePose().y, 209, 3);
  EXPECT_NE(rig.Picture(VisionCameraMount(), 160, 120).rgb, start.rgb);

  for (int i = 0; i < 300; ++i) rig.Step();
  const RgbImage atWall = rig.Picture(VisionCameraMount(), 160, 120);
  const Pose stopped = rig.TruePose();
  EXPECT_NEAR(stopped.y, 250 - 22, 0.5);
  EXPECT_TRUE(rig.Simulation().Blocked());
  double x, y, theta;
  rig.Robot().Robot().GetPose(&x, &y, &theta);
  const double odometryBefore = x;
  for (int i = 0; i < 100; ++i) rig.Step();
  rig.Robot().Robot().GetPose(&x, &y, &theta);
  // The wheels are still told to turn and the odometry counts on; the room and the picture
  // stay as they were.
  EXPECT_NEAR(x - odometryBefore, 20, 1);
  EXPECT_NE(rig.Robot().RightTarget(), 0);
  EXPECT_EQ(rig.TruePose().y, stopped.y);
  EXPECT_EQ(rig.Picture(VisionCameraMount(), 160, 120).rgb, atWall.rgb);
  EXPECT_EQ(rig.Picture(ObstacleCameraMount(), 160, 120).rgb,
            rig.Picture(ObstacleCameraMount(), 160, 120).rgb);

  // Backing away is not blocked.
  ASSERT_EQ(rig.Robot().Robot().MoveVW(-20, 0), robot::RS_SUCCESS);
  for (int i = 0; i < 100; ++i) rig.Step();
  EXPECT_LT(rig.TruePose().y, stopped.y - 10);
  EXPECT_FALSE(rig.Simulation().Blocked());
}

TEST(ClosedLoop, AMovedPosterShowsWhereItNowHangs) {
  ClosedLoopRig rig;
  ASSERT_TRUE(rig.Ready()) << rig.Error();
  rig.Place({0, 100, 90 * kDeg});  // facing the poster "box" on the north wall
  const RgbImage before = rig.Picture(VisionCameraMount(), 160, 120);
  ASSERT_TRUE(rig.Simulation().MovePoster("box", 250));  // 50 cm to the east
  const RgbImage after = rig.Picture(VisionCameraMount(), 160, 120);
  EXPECT_NE(after.rgb, before.rgb);

  // The same as the picture of a room that hangs it there from the start.
  std::string error;
  std::optional<World> moved = LoadWorld(testing::DefaultWorldPath(), error);
  ASSERT_TRUE(moved) << error;
  for (Poster& poster : moved->posters) {
    if (poster.name == "box") poster.along = 250;
  }
  const WorldRenderer renderer(*moved);
  RgbImage expected;
  renderer.Render(PinholeCamera(VisionCameraMount(), 160, 120), rig.TruePose(), 0, {}, expected);
  EXPECT_EQ(after.rgb, expected.rgb);

  EXPECT_FALSE(rig.Simulation().MovePoster("no such poster", 100));
  EXPECT_EQ(rig.Picture(VisionCameraMount(), 160, 120).rgb, after.rgb);
}

}  // namespace
}  // namespace orvo::sim::world
