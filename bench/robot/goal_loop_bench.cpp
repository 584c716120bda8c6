// What one simulated second of a closed-loop object run costs: the whole stack over the
// motor-board simulator on its virtual clock (no wire-time emulation), the robot following a
// poster that circles it, with a sighting computed and reported every third step.
#include <cmath>

#include <benchmark/benchmark.h>

#include "robot/tests/robot_rig.h"
#include "robot/tests/sighting_world.h"

namespace orvo::robot {
namespace {

void BM_FollowObjectPerSimulatedSecond(benchmark::State& bench) {
  testing::RobotRig rig;
  if (!rig.Ready()) {
    bench.SkipWithError("simulator not started");
    return;
  }
  testing::SightingWorld world(rig);
  world.objects["poster"] = {150.0, 0.0};
  rig.Robot().FollowObject("poster", 50.0, 8.0);
  double angle = 0.0;
  for (auto _ : bench) {
    angle += 0.05;
    world.objects["poster"] = {150.0 * std::cos(angle), 150.0 * std::sin(angle)};
    world.Run(100);  // 100 steps of 10 ms
  }
  bench.SetLabel("one iteration = 1 simulated second (100 control steps, 34 sightings)");
}
BENCHMARK(BM_FollowObjectPerSimulatedSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::robot
