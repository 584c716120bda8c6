// The collision reaction and the obstacle avoidance in closed loop with the real bump,
// obstacle and target_marker controllers: the whole stack over the motor-board simulator on
// the virtual clock. The collision detector gets made-up camera pictures that move with the
// robot and freeze where it meets a wall; the obstacle sensor reports a box from geometry.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "robot/bump_detector.h"
#include "robot/robot_sensors.h"
#include "robot/tests/robot_rig.h"

namespace orvo::robot {
namespace {

using testing::RigOptions;
using testing::RobotRig;

// A box on the floor: an obstacle while it lies within `range` ahead in a +-25 degree cone;
// the steering turns left at 5 cm/s.
class BoxSensor final : public ObstacleSensor {
 public:
  bool IsAvoidanceEnabled() const override { return true; }
  bool GetSteering(double* speed, double* turn) override {
    *speed = 5.0;
    *turn = 20.0;
    if (boxedIn) return true;
    const RobotState pose = robot->GetState();
    const double dx = boxX - pose.x;
    const double dy = boxY - pose.y;
    double bearing = std::atan2(dy, dx) - pose.theta;
    while (bearing > M_PI) bearing -= 2 * M_PI;
    while (bearing <= -M_PI) bearing += 2 * M_PI;
    return std::hypot(dx, dy) < range && std::fabs(bearing) < 25.0 * M_PI / 180.0;
  }
  CRobot* robot = nullptr;
  double boxX = 100.0;
  double boxY = 0.0;
  double range = 60.0;
  bool boxedIn = false;
};

TEST(ReactionLoopTest, ABoxInThePathIsAvoidedAndTheTargetReached) {
  BoxSensor box;
  RobotRig rig(RigOptions{"", false, nullptr, &box});
  ASSERT_TRUE(rig.Ready());
  box.robot = &rig.Robot();
  rig.Robot().SetStandoffDistance(10.0);
  ASSERT_EQ(rig.Robot().GotoXY(250, 0, 0, 0), RS_SUCCESS);
  ASSERT_TRUE(rig.StepUntilCompletion(12000));
  const auto completions = rig.Notices().Completions();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].status, RS_SUCCESS);
  bool avoided = false;
  bool refound = false;
  for (const auto& notice : rig.Notices().Progress()) {
    avoided = avoided || notice.status == RS_AVOIDING;
    refound = refound || (avoided && notice.status == RS_REACQUIRING);
  }
  EXPECT_TRUE(avoided);
  EXPECT_TRUE(refound);
  const RobotState end = rig.Robot().GetState();
  EXPECT_LT(std::hypot(end.x - 250.0, end.y), 10.0);
}

TEST(ReactionLoopTest, BoxedInFailsAfterTwoMinutesAndTheNextCommandRuns) {
  BoxSensor box;
  box.boxedIn = true;
  RobotRig rig(RigOptions{"", false, nullptr, &box});
  ASSERT_TRUE(rig.Ready());
  box.robot = &rig.Robot();
  rig.Robot().SetStandoffDistance(10.0);
  ASSERT_EQ(rig.Robot().GotoXY(250, 0, 0, 0), RS_SUCCESS);
  const std::uint64_t start = rig.Clock().NowMs();
  ASSERT_TRUE(rig.StepUntilCompletion(13000, 10));
  EXPECT_EQ(rig.Notices().Completions().back().status, RS_OBSTACLE_IN_WAY);
  EXPECT_NEAR((rig.Clock().NowMs() - start) * 0.001, 120.0, 0.1);
  ASSERT_EQ(rig.Robot().Move(20), RS_SUCCESS);
  EXPECT_FALSE(rig.StepUntilCompletion(200));
  EXPECT_EQ(rig.Robot().GetAvoidanceState(), AS_AVOIDING);
}

// Pictures of irregular blocks that move with the robot's x (8 pixels per cm) until it reaches
// the wall.
class WallCamera {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;
  static constexpr int kStride = vision::FrameView::PaddedStride(kWidth);

  explicit WallCamera(double wallX) : m_wallX(wallX), m_pixels(kStride * kHeight) {}

  vision::FrameView Frame(double x) {
    const int shift = static_cast<int>(std::min(x, m_wallX) * 8.0);
    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        const unsigned block = static_cast<unsigned>((c + shift) / 8) * 2654435761u ^
                               static_cast<unsigned>(r / 8) * 40503u;
        const auto value = static_cast<std::uint8_t>((block >> 13) % 2 != 0 ? 200 : 40);
        for (int k = 0; k < 3; ++k) m_pixels[r * kStride + c * 3 + k] = value;
      }
    }
    return {m_pixels.data(), kWidth, kHeight, kStride};
  }

 private:
  double m_wallX;
  std::vector<std::uint8_t> m_pixels;
};

TEST(ReactionLoopTest, DrivingIntoAWallBacksOffAndEndsWith12) {
  BumpDetector detector;
  RobotRig rig(RigOptions{"", false, &detector, nullptr});
  ASSERT_TRUE(rig.Ready());
  detector.AttachRobot(&rig.Robot());
  detector.SetEnabled(true);
  WallCamera camera(60.0);
  ASSERT_EQ(rig.Robot().Move(200), RS_SUCCESS);
  double furthest = 0.0;
  bool reacting = false;
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    const RobotState pose = rig.Robot().GetState();
    furthest = std::max(furthest, pose.x);
    if (i % 7 == 0) detector.AddFrame(camera.Frame(pose.x));  // 15 frames/s
    const RobotState state = rig.Step();
    reacting = reacting || state.status == RS_REACTING_TO_COLLISION;
    ended = rig.Notices().CompletionCount() > 0;
  }
  detector.AttachRobot(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(reacting);
  EXPECT_EQ(rig.Notices().Completions().back().status, RS_COLLIDED);
  // It met the wall, then drove back along its path for a second.
  EXPECT_GT(furthest, 60.0);
  EXPECT_LT(rig.Robot().GetState().x, furthest - 5.0);
}

}  // namespace
}  // namespace orvo::robot
