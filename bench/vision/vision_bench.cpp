// The vision detectors per frame, side by side with what bounds them:
// - the obstacle detector at 160 x 120, 320 x 240 and 640 x 480 with one channel (intensity
//   method) and three (colour method), next to a copy loop over the same bytes times the
//   number of whole-image passes the detector makes (its memory-bandwidth bound);
// - the box filter with windows 3 to 31 (its time must not grow with the window);
// - colour segmentation and blob statistics in the worst case (half the pixels set, thousands
//   of blobs) next to OpenCV's inRange + connectedComponentsWithStats on one thread, when
//   OpenCV is installed;
// - the motion detector per frame at 320 x 240 and 640 x 480.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "vision/box_filter.h"
#include "vision/color_blob_finder.h"
#include "vision/motion_detector.h"
#include "vision/obstacle_detector.h"
#include "vision/testing/synthetic_frame.h"

#ifdef ORVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using orvo::vision::FrameView;
using orvo::vision::testing::Bgr;
using orvo::vision::testing::SyntheticFrame;

// Whole-image passes over W x H doubles (one read and one write each) that a frame costs:
// six intensity images, per channel about fourteen (squares, two box filters of two passes
// each, the means and deviations, the median copy and its partitioning, the threshold, the
// pruning box filter, its threshold and product, the free ranges), then the votes and the
// row sums of the steering.
constexpr int kSharedPasses = 6 + 3;
constexpr int kPassesPerChannel = 14;

int Passes(int channels) { return kSharedPasses + channels * kPassesPerChannel; }

SyntheticFrame FloorWithObstacle(int w, int h) {
  SyntheticFrame frame(w, h, {90, 110, 120});
  frame.Texture(w * 4 / 10, h - h / 5, w * 6 / 10, h, 7);
  return frame;
}

void BM_ObstacleDetector(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool colour = state.range(2) != 0;
  orvo::vision::ObstacleDetector detector;
  if (colour) detector.UseColorMethod();
  SyntheticFrame frame = FloorWithObstacle(w, h);
  FrameView view = frame.View();
  for (auto _ : state) {
    detector.ProcessFrame(&view, false);
    benchmark::ClobberMemory();
  }
  state.SetLabel(colour ? "colour, 3 channels" : "intensity, 1 channel");
}
BENCHMARK(BM_ObstacleDetector)
    ->ArgsProduct({{160}, {120}, {0, 1}})
    ->ArgsProduct({{320}, {240}, {0, 1}})
    ->ArgsProduct({{640}, {480}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The memory-bandwidth bound: copying W x H doubles as often as the detector passes over them.
void BM_CopyBound(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0)) * state.range(1);
  const int passes = Passes(state.range(2) != 0 ? 3 : 1);
  std::vector<double> from(n, 1.0), to(n, 0.0);
  for (auto _ : state) {
    for (int p = 0; p < passes; ++p) {
      std::memcpy(to.data(), from.data(), n * sizeof(double));
      benchmark::ClobberMemory();
    }
  }
  state.SetLabel(std::to_string(passes) + " passes");
}
BENCHMARK(BM_CopyBound)
    ->ArgsProduct({{160}, {120}, {0, 1}})
    ->ArgsProduct({{320}, {240}, {0, 1}})
    ->ArgsProduct({{640}, {480}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_BoxFilter(benchmark::State& state) {
  const int window = static_cast<int>(state.range(0));
  const int w = 640, h = 480;
  std::vector<double> in(static_cast<std::size_t>(w) * h), out(in.size()), scratch(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<double>(i % 251);
  for (auto _ : state) {
    orvo::vision::conv2_rect_scratch(h, w, in.data(), window, window, out.data(), scratch.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoxFilter)->DenseRange(3, 31, 4)->Unit(benchmark::kMicrosecond);

// Half the pixels in the target colour: 6 x 6 squares, 3 columns and 2 rows apart, so that
// every square is a blob of its own for both labellings.
SyntheticFrame ManyBlobs(int w, int h) {
  SyntheticFrame frame(w, h, {128, 128, 128});
  for (int y = 0; y + 6 <= h; y += 8) {
    for (int x = 0; x + 6 <= w; x += 9) frame.FillRect(x, y, x + 6, y + 6, {0, 0, 255});
  }
  return frame;
}

void BM_ColorBlobs(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SyntheticFrame frame = ManyBlobs(w, h);
  orvo::vision::ColorBlobFinder finder;
  finder.SetColor(orvo::vision::MakeColorRef(255, 0, 0));
  finder.SetMinBlobSize(10);
  int centreX = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(finder.FindLargest(frame.View(), 20.0, &centreX, nullptr, true));
  }
  state.counters["blobs"] = static_cast<double>(finder.GetBlobs().size());
}
BENCHMARK(BM_ColorBlobs)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);

#ifdef ORVO_HAVE_OPENCV
void BM_OpenCvInRangeComponents(benchmark::State& state) {
  cv::setNumThreads(1);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SyntheticFrame frame = ManyBlobs(w, h);
  const cv::Mat bgr(h, w, CV_8UC3, frame.Bytes().data(), static_cast<std::size_t>(frame.Stride()));
  cv::Mat mask, labels, stats, centroids;
  int blobs = 0;
  for (auto _ : state) {
    cv::inRange(bgr, cv::Scalar(0, 0, 200), cv::Scalar(60, 60, 255), mask);
    blobs = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    benchmark::DoNotOptimize(stats.data);
  }
  state.counters["blobs"] = blobs - 1;
}
BENCHMARK(BM_OpenCvInRangeComponents)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);
#endif

void BM_MotionDetector(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SyntheticFrame a(w, h, {100, 100, 100}), b(w, h, {100, 100, 100});
  b.Texture(0, 0, w / 2, h / 2, 3);
  orvo::vision::MotionDetector detector;
  bool even = false;
  for (auto _ : state) {
    FrameView view = (even ? a : b).View();
    even = !even;
    detector.AddFrame(&view);
    benchmark::DoNotOptimize(detector.Detect());
  }
}
BENCHMARK(BM_MotionDetector)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);

}  // namespace
