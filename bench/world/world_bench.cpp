// Rendering the default room from the robot's start pose, on one core, against the period of a
// camera at 15 frames per second (66.7 ms).
//
// Counter: "pct_period" is the share (percent) of that period one picture costs in CPU time of
// the rendering thread. The vision
// camera is level (one cast along the floor per column); the obstacle camera is tilted (one
// cast per pixel). "blur3" averages three pictures per frame (motion blur while moving).

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>

#include "sim/world/world_file.h"
#include "sim/world/world_renderer.h"

namespace {

using namespace orvo::sim::world;

// CPU time of this thread: on a machine shared with other work it stands for one free core.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const World& DefaultWorld() {
  static const World world = [] {
    std::string error;
    auto loaded = LoadWorld(ORVO_DEFAULT_WORLD, error);
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return world;
}

void Render(benchmark::State& state, const CameraMount& mount, int blurSteps) {
  const World& world = DefaultWorld();
  const WorldRenderer renderer(world);
  const PinholeCamera camera(mount, int(state.range(0)), int(state.range(1)));
  RenderEffects effects;
  effects.noise = 4;
  effects.blurSteps = blurSteps;
  Pose from = world.start;
  Pose to{from.x, from.y + 2, from.theta + 0.02};
  RgbImage picture;
  std::uint64_t index = 0;
  const double begin = ThreadSeconds();
  for (auto _ : state) {
    renderer.RenderMoving(camera, from, to, index++, effects, picture);
    benchmark::DoNotOptimize(picture.rgb.data());
  }
  constexpr double kPeriodSeconds = 1.0 / 15.0;
  state.counters["pct_period"] =
      100 * (ThreadSeconds() - begin) / double(state.iterations()) / kPeriodSeconds;
}

void BM_RenderVision(benchmark::State& state) { Render(state, VisionCameraMount(), 1); }
void BM_RenderObstacle(benchmark::State& state) { Render(state, ObstacleCameraMount(), 1); }
void BM_RenderVisionBlur3(benchmark::State& state) { Render(state, VisionCameraMount(), 3); }

BENCHMARK(BM_RenderVision)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderObstacle)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderVisionBlur3)->Args({640, 480})->Unit(benchmark::kMillisecond);

}  // namespace
