// Settings changed on one thread while another processes frames and a third reads the
// steering: every value is taken as a whole (no torn calibration, no data race under
// ThreadSanitizer), and the motion detector's reset may come from another thread.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vision/motion_detector.h"
#include "vision/obstacle_detector.h"
#include "vision/testing/synthetic_frame.h"

namespace orvo::vision {
namespace {

using testing::SyntheticFrame;

TEST(ObstacleConcurrencyTest, SettersRaceProcessFrameAndGetSteering) {
  ObstacleDetector detector;
  SyntheticFrame frame(80, 60, {90, 110, 120});
  frame.Texture(32, 48, 48, 60, 5);
  std::atomic<bool> done{false};

  std::thread camera([&] {
    for (int i = 0; i < 40; ++i) {
      SyntheticFrame fresh = frame;  // a new camera frame: the last one has profiles drawn in
      FrameView view = fresh.View();
      detector.ProcessFrame(&view, true);
    }
    done = true;
  });
  std::thread control([&] {
    int answers = 0;
    while (!done) {
      double speed = 0, turn = 0;
      detector.GetSteering(&speed, &turn);
      // A speed and turn of one decision, never of two.
      EXPECT_TRUE((speed == 15.0 && turn == 0.0) || (speed == 0.0 && turn != 0.0) ||
                  (speed == 0.0 && turn == 0.0));
      detector.IsAvoidanceEnabled();
      answers += 1;
    }
    EXPECT_GT(answers, 0);
  });
  int round = 0;
  while (!done) {
    const bool colour = round % 2 == 0;
    if (colour) {
      detector.UseColorMethod();
    } else {
      detector.UseIntensityMethod();
    }
    detector.SetTolerance(colour ? 4.0 : 6.0);
    detector.SetCalibration(0.25, 0.125, 0.75, 0.875);
    detector.SetAvoidanceEnabled(colour);
    double j0, j1, k0, k1;
    detector.GetCalibration(&j0, &j1, &k0, &k1);
    EXPECT_EQ(j1, 0.125);
    detector.GetTolerance();
    round += 1;
  }
  camera.join();
  control.join();
  EXPECT_EQ(detector.GetSteeringWord(), "LEFT");
}

TEST(ObstacleConcurrencyTest, MotionResetFromAnotherThread) {
  MotionDetector detector;
  SyntheticFrame dark(40, 30, {0, 0, 0}), bright(40, 30, {255, 255, 255});
  std::atomic<bool> done{false};
  std::thread camera([&] {
    for (int i = 0; i < 200; ++i) {
      FrameView view = (i % 2 == 0 ? dark : bright).View();
      detector.AddFrame(&view);
      detector.SetThreshold(50);
      detector.SetFraction(0.2);
      detector.Detect();
    }
    done = true;
  });
  while (!done) detector.ResetFrameCount();
  camera.join();
}

}  // namespace
}  // namespace orvo::vision
