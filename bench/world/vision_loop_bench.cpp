// What one simulated second of the closed loop with the picture path costs: the room renders the
// vision camera's picture, live vision recognises the trained poster in it and feeds the motion
// action, and the control step drives the simulated boards toward the poster (goto_object),
// all on one virtual clock. The robot is put back at its start whenever it arrives. The
// argument is the frame period in ms of the clock (100: 10 frames/s, 67: 15 frames/s); each run
// covers several arrivals.
#include <numbers>

#include <benchmark/benchmark.h>

#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "behaviors/tests/behavior_test_support.h"
#include "sim/world/tests/vision_loop.h"
#include "testsupport/image_files.h"

namespace orvo::sim::world::testing {
namespace {

void BM_GotoPosterPerSimulatedSecond(benchmark::State& bench) {
  VisionLoopOptions options;
  options.framePeriodMs = static_cast<std::uint32_t>(bench.range(0));
  VisionLoop loop(options);
  if (!loop.Ready() ||
      !loop.AddObject(testsupport::TestDataPath("images/box.png"), "box", static_cast<float>(FillDistance(60.0)))) {
    bench.SkipWithError(loop.Error().empty() ? "the poster could not be trained" : loop.Error().c_str());
    return;
  }
  const behaviors::CBehavior record =
      behaviors::testing::TowardRecord(behaviors::MOVE_DRIVE_TOWARD, "box", -1, 70, behaviors::UNIT_CENTIMETERS);
  const auto restart = [&] {
    loop.Rig().Place({0, 40, std::numbers::pi / 2});
    loop.StartMotion(record);
  };
  restart();
  int arrivals = 0;
  for (auto _ : bench) {
    for (int step = 0; step < 100; ++step) {  // 100 control steps of 10 ms
      loop.Step();
      if (loop.Motion().IsDone()) {
        ++arrivals;
        restart();
      }
    }
  }
  bench.counters["frames/s"] = benchmark::Counter(1000.0 / static_cast<double>(options.framePeriodMs));
  bench.counters["sightings"] = benchmark::Counter(loop.ObjectSightings(), benchmark::Counter::kAvgIterations);
  bench.counters["arrivals"] = arrivals;
  bench.SetLabel("one iteration = 1 simulated second, 320 x 240");
}
BENCHMARK(BM_GotoPosterPerSimulatedSecond)
    ->Arg(100)
    ->Arg(67)
    ->MinTime(5.0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace orvo::sim::world::testing
