// The object and colour commands in closed loop: the whole stack over the motor-board
// simulator on the virtual clock, with sightings computed from geometry fed to the trackers as
// the camera side does.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "robot/tests/robot_rig.h"
#include "robot/tests/sighting_world.h"

namespace orvo::robot {
namespace {

using testing::RobotRig;
using testing::SightingWorld;

constexpr double kDeg = 3.14159265358979323846 / 180.0;

class GoalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_rig.Ready()); }

  RobotStatus LastCompletion() {
    const auto completions = m_rig.Notices().Completions();
    return completions.empty() ? RS_IDLE : completions.back().status;
  }

  RobotRig m_rig;
  SightingWorld m_world{m_rig};
};

struct GotoCase {
  double x, y;  // the poster's place; the robot starts at the origin facing +x
};

class GotoObjectLoop : public GoalLoopTest, public ::testing::WithParamInterface<GotoCase> {};

TEST_P(GotoObjectLoop, EndsAtTheStopDistanceFacingThePoster) {
  const GotoCase& c = GetParam();
  m_world.objects["poster"] = {c.x, c.y};
  ASSERT_EQ(m_rig.Robot().GotoObject("poster", 60.0, 8.0, 0.0, 10.0), RS_SUCCESS);
  ASSERT_TRUE(m_world.Run(6000));
  EXPECT_EQ(LastCompletion(), RS_SUCCESS);
  EXPECT_NEAR(m_world.DistanceTo(c.x, c.y), 60.0, 8.0 + 3.0);
  EXPECT_LT(std::fabs(m_world.BearingTo(c.x, c.y)), 10 * kDeg);
}

INSTANTIATE_TEST_SUITE_P(StartPoses, GotoObjectLoop,
                         ::testing::Values(GotoCase{250, 40}, GotoCase{150, -60},
                                           GotoCase{300, 0}, GotoCase{120, 50}));

TEST_F(GoalLoopTest, FaceObjectSearchesClockwiseThenFacesIt) {
  m_world.objects["poster"] = {0.0, 150.0};  // 90 degrees to the left, out of view
  ASSERT_EQ(m_rig.Robot().FaceObject("poster", 5, -180, 180, 360), RS_SUCCESS);
  ASSERT_TRUE(m_world.Run(6000));
  EXPECT_EQ(LastCompletion(), RS_SUCCESS);
  EXPECT_LT(std::fabs(m_world.BearingTo(0.0, 150.0)), 6 * kDeg);
}

TEST_F(GoalLoopTest, FaceObjectNeverSeenFailsAfterAFullTurn) {
  ASSERT_EQ(m_rig.Robot().FaceObject("poster", 5, -180, 180, 360), RS_SUCCESS);
  const std::uint64_t start = m_rig.Clock().NowMs();
  ASSERT_TRUE(m_world.Run(8000));
  EXPECT_EQ(LastCompletion(), RS_FAILED);
  // A full turn at 10 degrees/s.
  EXPECT_NEAR((m_rig.Clock().NowMs() - start) * 0.001, 36.0, 2.0);
}

TEST_F(GoalLoopTest, FaceColorAndGotoColor) {
  m_world.patch = {200.0, -120.0, true};
  ASSERT_EQ(m_rig.Robot().FaceColor(5, -180, 180, 360), RS_SUCCESS);
  ASSERT_TRUE(m_world.Run(6000));
  EXPECT_EQ(LastCompletion(), RS_SUCCESS);
  EXPECT_LT(std::fabs(m_world.BearingTo(200.0, -120.0)), 6 * kDeg);

  // 10000 pixels: the patch's box at 63 cm.
  ASSERT_EQ(m_rig.Robot().GotoColor(10000, 30), RS_SUCCESS);
  ASSERT_TRUE(m_world.Run(6000));
  EXPECT_EQ(LastCompletion(), RS_SUCCESS);
  EXPECT_NEAR(m_world.DistanceTo(200.0, -120.0), 63.0, 8.0);
}

// The camera side feeds the colour tracker only the frames in which the colour is found: a
// colour that vanishes after one sighting must still count as lost, so that facing it fails
// after its full search turn instead of turning for good.
TEST_F(GoalLoopTest, FaceColorSeenOnceThenGoneFailsAfterAFullTurn) {
  m_world.patch = {200.0, -120.0, true};  // about 31 degrees to the right
  ASSERT_EQ(m_rig.Robot().FaceColor(5, -180, 180, 360), RS_SUCCESS);
  m_world.Report();
  const std::uint64_t start = m_rig.Clock().NowMs();
  ASSERT_TRUE(m_rig.StepUntilCompletion(6000));  // one minute
  EXPECT_EQ(LastCompletion(), RS_FAILED);
  // A full turn at 10 degrees/s once the sighting is a second old.
  EXPECT_NEAR((m_rig.Clock().NowMs() - start) * 0.001, 37.0, 3.0);
}

TEST_F(GoalLoopTest, FollowsAPosterThatMoves) {
  m_world.objects["poster"] = {200.0, 0.0};
  ASSERT_EQ(m_rig.Robot().FollowObject("poster", 50, 8), RS_SUCCESS);
  EXPECT_FALSE(m_world.Run(3000));  // at 10 cm/s, the follow speed
  EXPECT_NEAR(m_world.DistanceTo(200.0, 0.0), 50.0, 10.0);
  m_world.objects["poster"] = {220.0, 120.0};
  EXPECT_FALSE(m_world.Run(3500));
  EXPECT_NEAR(m_world.DistanceTo(220.0, 120.0), 50.0, 10.0);
  EXPECT_LT(std::fabs(m_world.BearingTo(220.0, 120.0)), 10 * kDeg);
}

TEST_F(GoalLoopTest, DocksOnTheObject) {
  m_world.objects["cup"] = {120.0, 10.0};
  ASSERT_EQ(m_rig.Robot().DockObject("cup", 0, 0), RS_SUCCESS);
  ASSERT_TRUE(m_world.Run(4000));
  EXPECT_EQ(LastCompletion(), RS_SUCCESS);
  EXPECT_LT(m_world.DistanceTo(120.0, 10.0), 8.0 + 10.0 + 2.0);
}

TEST_F(GoalLoopTest, HiddenObjectIsSearchedForThenGivenUp) {
  m_world.objects["poster"] = {400.0, 0.0};
  ASSERT_EQ(m_rig.Robot().GotoObject("poster", 60.0, 8.0, 0.0, 10.0), RS_SUCCESS);
  EXPECT_FALSE(m_world.Run(100));  // one second in sight
  m_world.objects["poster"].visible = false;
  const double hidden = m_rig.Clock().NowMs() * 0.001;
  m_rig.Notices().Clear();
  ASSERT_TRUE(m_world.Run(7000));
  EXPECT_EQ(LastCompletion(), RS_FAILED);
  const double failedAfter = m_rig.Clock().NowMs() * 0.001 - hidden;
  EXPECT_NEAR(failedAfter, 60.0, 0.2);
  // Driving on toward the last place for the track time, then stopped, then searching from 2 s.
  double firstSearch = -1.0;
  for (const auto& notice : m_rig.Notices().Progress()) {
    if (notice.status == RS_LOST_TARGET) {
      firstSearch = notice.state.timeStamp * 0.001 - hidden;
      break;
    }
  }
  EXPECT_NEAR(firstSearch, 2.0, 0.1);
}

}  // namespace
}  // namespace orvo::robot
