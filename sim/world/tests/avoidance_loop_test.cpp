// Obstacle avoidance in the room, closed loop: the visual obstacle detector sees the tilted
// obstacle camera's rendered pictures and the robot core's obstacle and target_marker
// controllers steer by it. A drive across the room must get past what stands in its way and
// arrive, without touching a crate, before the avoidance gives up.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "sim/world/testing/avoidance_drive.h"

namespace orvo::sim::world {
namespace {

using testing::AvoidanceDriveOptions;
using testing::AvoidanceDriveResult;
using testing::RunAvoidanceDrive;
using testing::TestWorldPath;

constexpr double kArrivalCm = 15;               // goto_xy's own stop tolerance and a margin
constexpr std::uint32_t kTimeBoundMs = 100000;  // well within the 120 s avoidance limit

struct Case {
  const char* world;
  bool mustAvoid;  // something to drive around really stands in the way
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.world; }

class AvoidanceLoop : public ::testing::TestWithParam<Case> {};

TEST_P(AvoidanceLoop, TheRobotGetsPastWhatStandsOnItsPathAndArrives) {
  AvoidanceDriveOptions options;
  options.worldFile = TestWorldPath(GetParam().world);
  const AvoidanceDriveResult r = RunAvoidanceDrive(options);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(r.status, 8);
  EXPECT_LE(r.missCm, kArrivalCm);
  EXPECT_FALSE(r.blocked);
  EXPECT_GT(r.minClearance, 0.0);
  EXPECT_LE(r.ms, kTimeBoundMs);
  if (GetParam().mustAvoid) {
    EXPECT_GT(r.avoidingSteps, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Worlds, AvoidanceLoop,
                         ::testing::Values(Case{"crate_on_path", true},
                                           Case{"crate_beside_path", true},
                                           Case{"two_crates_gap", false},
                                           Case{"red_patch_on_path", false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.world);
                         });

}  // namespace
}  // namespace orvo::sim::world
