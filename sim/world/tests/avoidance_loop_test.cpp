// Obstacle avoidance in the room, closed loop: the visual obstacle detector sees the tilted
// obstacle camera's rendered pictures and the robot core's obstacle and target_marker
// controllers steer by it. A drive across the room, to a point or to the poster at its end,
// must get past what stands in its way and arrive, without touching a crate, before the
// avoidance gives up.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "sim/world/camera_model.h"
#include "sim/world/testing/avoidance_drive.h"
#include "sim/world/tests/vision_loop.h"
#include "testsupport/image_files.h"

namespace orvo::sim::world {
namespace {

using testing::AvoidanceDriveOptions;
using testing::AvoidanceDriveResult;
using testing::ClosedLoopRig;
using testing::DistanceTo;
using testing::FillDistance;
using testing::ObstacleCameraFeed;
using testing::RunAvoidanceDrive;
using testing::TestWorldPath;
using testing::VisionLoop;
using testing::VisionLoopOptions;

constexpr double kArrivalCm = 15;               // goto_xy's own stop tolerance and a margin
constexpr std::uint32_t kTimeBoundMs = 100000;  // well within the 120 s avoidance limit

// The poster "goal" of the test rooms: its centre on the east wall, its width; the stop
// distance asked of goto_object.
constexpr double kGoalX = 300, kGoalY = -100, kGoalWidth = 150;
constexpr double kGoalStopCm = 80;
constexpr double kGoalStandoffCm = 160;

enum class Goal { kPoint, kObject };

struct Case {
  const char* world;
  Goal goal;
  bool mustAvoid;  // something to drive around really stands in the way
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.world << (c.goal == Goal::kPoint ? " to the point" : " to the poster");
}

// goto_object toward the poster "goal", recognised in the rendered vision camera's pictures,
// with the obstacle camera's pictures for the detector, on one clock. `missCm` of the result:
// how far the vision camera ended from the stop distance.
AvoidanceDriveResult RunObjectDrive(const AvoidanceDriveOptions& options) {
  AvoidanceDriveResult result;
  ObstacleCameraFeed feed(options);
  VisionLoopOptions loopOptions;
  loopOptions.room.worldFile = options.worldFile;
  loopOptions.room.slip = options.slip;
  loopOptions.room.effects = options.effects;
  loopOptions.room.obstacleSensor = feed.Sensor();
  VisionLoop loop(loopOptions);
  if (!loop.Ready()) {
    result.error = loop.Error();
    return result;
  }
  if (!loop.AddObject(testsupport::TestDataPath("images/aero1.jpg"), "goal",
                      static_cast<float>(FillDistance(kGoalWidth)))) {
    result.error = "the poster could not be trained";
    return result;
  }
  ClosedLoopRig& rig = loop.Rig();
  rig.Robot().Notices().Attach(rig.Robot().Robot());
  robot::CRobot& robot = rig.Robot().Robot();
  // The wall under the poster is an obstacle to the detector from about 130 cm on; obstacles
  // must be ignored before that (a stand-off distance a user sets for an object on a wall).
  robot.SetStandoffDistance(kGoalStandoffCm);
  // The motion action's arguments for driving toward an object (stop threshold 5 cm, search
  // time 10 s).
  if (robot.GotoObject("goal", kGoalStopCm, 5.0, 10.0, 10.0) != robot::RS_SUCCESS) {
    result.error = "the command was refused";
    return result;
  }
  result = feed.Drive(rig, [&loop] { loop.Step(); });
  const Pose robotPose = rig.TruePose();
  const double forward = VisionCameraMount().forward;
  const Pose camera{robotPose.x + forward * std::cos(robotPose.theta),
                    robotPose.y + forward * std::sin(robotPose.theta), robotPose.theta};
  result.missCm = std::fabs(DistanceTo(camera, kGoalX, kGoalY) - kGoalStopCm);
  return result;
}

AvoidanceDriveResult RunDrive(const Case& c, const AvoidanceDriveOptions& options) {
  return c.goal == Goal::kPoint ? RunAvoidanceDrive(options) : RunObjectDrive(options);
}

class AvoidanceLoop : public ::testing::TestWithParam<Case> {};

TEST_P(AvoidanceLoop, TheRobotGetsPastWhatStandsOnItsPathAndArrives) {
  AvoidanceDriveOptions options;
  options.worldFile = TestWorldPath(GetParam().world);
  const AvoidanceDriveResult r = RunDrive(GetParam(), options);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(r.status, 8);
  // goto_xy's own stop tolerance; goto_object's stop threshold (5 cm) and the distance
  // estimate's few percent.
  EXPECT_LE(r.missCm, GetParam().goal == Goal::kPoint ? kArrivalCm : 5.0 + 0.08 * kGoalStopCm);
  EXPECT_FALSE(r.blocked);
  EXPECT_GT(r.minClearance, 0.0);
  EXPECT_LE(r.ms, kTimeBoundMs);
  if (GetParam().mustAvoid) {
    EXPECT_GT(r.avoidingSteps, 0);
  }
}

// The figures of bench/README.md (run by hand with --gtest_also_run_disabled_tests): seeded
// drives with wheel slip, odometry noise and camera noise; ORVO_AVOIDANCE_RUNS drives per room
// (20 unless set) from the seed ORVO_AVOIDANCE_FIRST_SEED (1 unless set), so that the seeds can
// be shared among processes. Prints the arrivals and the mean time to arrive.
TEST_P(AvoidanceLoop, DISABLED_SeededDrives) {
  const char* runsText = std::getenv("ORVO_AVOIDANCE_RUNS");
  const int runs = runsText != nullptr ? std::atoi(runsText) : 20;
  const char* firstText = std::getenv("ORVO_AVOIDANCE_FIRST_SEED");
  const int first = firstText != nullptr ? std::atoi(firstText) : 1;
  int arrived = 0;
  double arrivalSeconds = 0;
  for (int seed = first; seed < first + runs; ++seed) {
    AvoidanceDriveOptions options;
    options.worldFile = TestWorldPath(GetParam().world);
    options.slip = {0.03, 0.02, static_cast<std::uint64_t>(seed)};
    options.effects.noise = 3;
    options.effects.seed = static_cast<std::uint64_t>(seed);
    const AvoidanceDriveResult r = RunDrive(GetParam(), options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // With slip the odometry's target is not the room's: arrival is judged by the core's end
    // status, no contact, and the time bound.
    const bool ok = r.completed && r.status == 8 && !r.blocked && r.ms <= kTimeBoundMs;
    std::printf("%s%s seed %d: status %d, %.1f s, %.0f cm from the goal, clearance %.1f cm%s\n",
                GetParam().world, GetParam().goal == Goal::kPoint ? "" : " to the poster", seed,
                r.status, r.ms * 0.001, r.missCm, r.minClearance, r.blocked ? ", touched" : "");
    if (ok) {
      arrived += 1;
      arrivalSeconds += r.ms * 0.001;
    }
  }
  std::printf("%s%s: %d of %d arrived, mean %.1f s\n", GetParam().world,
              GetParam().goal == Goal::kPoint ? "" : " to the poster", arrived, runs,
              arrived > 0 ? arrivalSeconds / arrived : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, AvoidanceLoop,
    ::testing::Values(Case{"crate_on_path", Goal::kPoint, true},
                      Case{"crate_beside_path", Goal::kPoint, true},
                      Case{"two_crates_gap", Goal::kPoint, false},
                      Case{"red_patch_on_path", Goal::kPoint, false},
                      Case{"crate_on_path", Goal::kObject, true},
                      Case{"crate_beside_path", Goal::kObject, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.world) +
             (info.param.goal == Goal::kPoint ? "" : "_to_poster");
    });

}  // namespace
}  // namespace orvo::sim::world
