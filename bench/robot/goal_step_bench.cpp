// The per-step cost of the trackers and the goal and reaction controllers, and the collision
// detector's per-frame cost, against the 10 ms control period.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "robot/bump_detector.h"
#include "robot/color_tracker.h"
#include "robot/config_file.h"
#include "robot/controllers/dock_object_controller.h"
#include "robot/controllers/face_controller.h"
#include "robot/controllers/object_goal_controller.h"
#include "robot/controllers/reaction_controllers.h"
#include "robot/object_tracker.h"
#include "robot/target_record.h"

namespace orvo::robot {
namespace {

// Declaration order matters: the trackers are constructed from targets and clock, and targets from
// clock, so those must come first.
struct Stack {
  platform::VirtualClock clock{1000};
  TargetRecord targets{clock};
  ObjectTracker objects{62.0, targets, clock};
  ColorTracker colors{62.0, targets, clock};
  ConfigFile& config = *ConfigFile::Open("/nonexistent/bench-config.txt");
  Stack() {
    // The source reports the same fixed pose that State() fills in, so tracker and controller
    // agree on where the robot is.
    objects.SetPoseSource([](Pose* pose) {
      *pose = {10.0, 5.0, 0.2};
      return true;
    });
    // The sightings passed to Update below carry this same name.
    objects.SetObjectName("poster");
  }
  // Each call also moves the virtual clock on by 10 ms, one control period, before stamping the
  // state. The pose stays put although the wheel speeds are 10 and 12, so every step starts from
  // the same place.
  RobotState State() {
    clock.AdvanceMs(10);
    RobotState state;
    state.timeStamp = clock.TimerMs();
    state.x = 10.0;
    state.y = 5.0;
    state.theta = 0.2;
    state.curVelL = 10.0;
    state.curVelR = 12.0;
    state.wheelBase = 38.0;
    state.adR = 255;
    return state;
  }
};

void BM_ObjectTrackerUpdateAndGet(benchmark::State& bench) {
  Stack s;
  const Pose pose{10.0, 5.0, 0.2};
  int x = 100;
  for (auto _ : bench) {
    s.objects.Update(true, "poster", x, 640, 150.0);
    // 7 and 640 share no factor, so the sighting visits all 640 columns before it repeats; after
    // 637 comes 4. Nothing in this loop advances the clock.
    x = (x + 7) % 640;
    benchmark::DoNotOptimize(s.objects.Get(&pose));
  }
}
BENCHMARK(BM_ObjectTrackerUpdateAndGet);

void BM_ColorTrackerUpdate(benchmark::State& bench) {
  Stack s;
  std::vector<vision::ColorBlob> blobs;
  // Eight separate blobs side by side, each 30 wide with a gap of 10: the first spans 0 to 30 with
  // centre 15, the last 280 to 310 with centre 295.
  for (int i = 0; i < 8; ++i) blobs.push_back({i * 40, 200, i * 40 + 30, 160, i * 40 + 15, 180});
  for (auto _ : bench) {
    s.colors.Update(blobs, 640);
    benchmark::DoNotOptimize(s.colors.Get());
  }
}
BENCHMARK(BM_ColorTrackerUpdate);

// Runs one controller through its life: a sighting is recorded, make builds and arms the
// controller, Start gets the first state and each iteration makes one Step. The sighting is not
// renewed, so after 1000 steps it is 10 simulated seconds old. The controller is declared after
// the stack and so destroyed before the trackers it was built on.
template <typename Make>
void StepLoop(benchmark::State& bench, Make make) {
  Stack s;
  s.objects.Update(true, "poster", 300, 640, 150.0);
  auto controller = make(s);
  RobotState start = s.State();
  controller->Start(&start);
  for (auto _ : bench) {
    // Step gets a pointer to a fresh state each time, so nothing it writes there carries over.
    // Building that state is part of the measured time.
    RobotState state = s.State();
    benchmark::DoNotOptimize(controller->Step(&state));
  }
}

void BM_GotoObjectStep(benchmark::State& bench) {
  StepLoop(bench, [](Stack& s) {
    auto c = std::make_unique<SimpleController>("goto_object", s.config, s.objects, true);
    // The time is read before StepLoop asks for the first state, so it lies 10 ms before the stamp
    // that Start sees.
    c->SetTimes(60.0, 10.0, s.clock.TimerMs());
    return c;
  });
}
BENCHMARK(BM_GotoObjectStep);

void BM_FaceObjectStep(benchmark::State& bench) {
  StepLoop(bench, [](Stack& s) {
    auto c = std::make_unique<FaceObjectController>("face_object", s.config, s.objects);
    c->Arm(0.0001, -3.14, 3.14, 0.17, 100.0);
    return c;
  });
}
BENCHMARK(BM_FaceObjectStep);

void BM_DockObjectStep(benchmark::State& bench) {
  StepLoop(bench, [](Stack& s) {
    return std::make_unique<DockObjectController>("dock_object", s.config, s.objects);
  });
}
BENCHMARK(BM_DockObjectStep);

void BM_TargetMarkingStep(benchmark::State& bench) {
  StepLoop(bench, [](Stack& s) {
    auto c = std::make_unique<TargetMarking>("target_marker", s.targets, s.clock);
    // This controller is built on the target record, not on the object tracker, so its target is
    // set there before Start.
    s.targets.Set(-100.0, 300.0);
    c->SetTimeout(120.0);
    return c;
  });
}
BENCHMARK(BM_TargetMarkingStep);

// One 320 x 240 camera frame (the size of the webcam clip) through the collision detector.
void BM_BumpDetectorFrame(benchmark::State& bench) {
  BumpDetector detector;
  detector.SetWheelSource([](double* l, double* r) { *l = *r = 10.0; });
  detector.SetEnabled(true);
  const int width = 320, height = 240, stride = vision::FrameView::PaddedStride(width);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  // The bytes step by 37 modulo 251 (0, 37, 74, 111, 148, 185, 222, 8), which gives texture that
  // repeats only after 251 bytes.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 % 251);
  int shift = 0;
  for (auto _ : bench) {
    const vision::FrameView frame{pixels.data() + (shift % 3) * 3, width - 1, height, stride};
    shift += 1;
    // Adding the frame and asking for a verdict are timed together.
    detector.AddFrame(frame);
    benchmark::DoNotOptimize(detector.Detect());
  }
}
BENCHMARK(BM_BumpDetectorFrame);

}  // namespace
}  // namespace orvo::robot

