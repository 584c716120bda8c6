// Obstacle avoidance in the room, closed loop: the visual obstacle detector sees the tilted
// obstacle camera's rendered pictures and the robot core's obstacle and target_marker
// controllers steer by it. A drive across the room must get past what stands in its way and
// arrive, without touching a crate, before the avoidance gives up.
#include <cstdio>
#include <cstdlib>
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

// The figures of bench/README.md (run by hand with --gtest_also_run_disabled_tests): seeded
// drives with wheel slip, odometry noise and camera noise; ORVO_AVOIDANCE_RUNS drives per room
// (20 unless set). Prints the arrivals and the mean time to arrive.
TEST_P(AvoidanceLoop, DISABLED_SeededDrives) {
  const char* runsText = std::getenv("ORVO_AVOIDANCE_RUNS");
  const int runs = runsText != nullptr ? std::atoi(runsText) : 20;
  int arrived = 0;
  double arrivalSeconds = 0;
  for (int seed = 1; seed <= runs; ++seed) {
    AvoidanceDriveOptions options;
    options.worldFile = TestWorldPath(GetParam().world);
    options.slip = {0.03, 0.02, static_cast<std::uint64_t>(seed)};
    options.effects.noise = 3;
    options.effects.seed = static_cast<std::uint64_t>(seed);
    const AvoidanceDriveResult r = RunAvoidanceDrive(options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // With slip the odometry's target is not the room's: arrival is judged by the core's end
    // status, no contact, and the time bound.
    const bool ok = r.completed && r.status == 8 && !r.blocked && r.ms <= kTimeBoundMs;
    std::printf("%s seed %d: status %d, %.1f s, %.0f cm from the point, clearance %.1f cm%s\n",
                GetParam().world, seed, r.status, r.ms * 0.001, r.missCm, r.minClearance,
                r.blocked ? ", touched" : "");
    if (ok) {
      arrived += 1;
      arrivalSeconds += r.ms * 0.001;
    }
  }
  std::printf("%s: %d of %d arrived, mean %.1f s\n", GetParam().world, arrived, runs,
              arrived > 0 ? arrivalSeconds / arrived : 0.0);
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
