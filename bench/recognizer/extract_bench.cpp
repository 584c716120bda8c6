// Keypoint extraction per image at three frame sizes, beside OpenCV's SIFT on the same pixels
// (one thread each).

#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "engine_images.h"
#include "entry_points.h"
#include "extract.h"

#if ORVO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#endif

namespace orvo::bench {
namespace {

// The frame set reduced to 640 / factor wide.
const std::vector<GreyImage>& Frames(int factor) {
  // Indexed by factor, so only 1 to 4 are valid. Each set is loaded on first use and kept for the
  // whole run, so JPEG decoding stays out of the timed loops and returned references remain valid.
  static std::vector<GreyImage> sets[5];
  if (sets[factor].empty()) {
    for (const GreyImage& g : FrameSet()) sets[factor].push_back(factor == 1 ? g : Reduce(g, factor));
  }
  return sets[factor];
}

// One iteration handles every frame of the set (four images): the time shown is for all four.
void ReportPerImage(benchmark::State& state, size_t images, long keypoints) {
  state.counters["images/iteration"] = static_cast<double>(images);
  // The keypoint total runs over all iterations, so it is divided by both counts: 8000 keypoints
  // from 10 iterations of 4 images is 200 per image.
  state.counters["keypoints/image"] =
      static_cast<double>(keypoints) / (static_cast<double>(state.iterations()) * images);
}

void BM_EngineExtract(benchmark::State& state) {
  recognizer::testing::ResetEngine();
  RecognizerSetSearchParams(400, 0.1f);  // the program's threshold
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  std::vector<RecognizerImage*> images;
  // Converted once, before timing, into a pool other than the one emptied for every image below.
  for (const GreyImage& g : frames) images.push_back(ToEngine(g, POOL_CALLER));
  long keypoints = 0;
  for (auto _ : state) {
    for (RecognizerImage* image : images) {
      // Emptying the pool before each extraction keeps results from piling up across iterations;
      // its cost is part of the measured time. The previous image's keypoint list has been walked
      // to its end by then.
      RecognizerFreePool(POOL_IMAGE);
      RecognizerFeature* f = recognizer::ExtractKeypoints(*image, true, POOL_IMAGE);
      for (; f; f = f->next) ++keypoints;
      benchmark::ClobberMemory();
    }
  }
  ReportPerImage(state, images.size(), keypoints);
  state.SetLabel(std::to_string(frames[0].cols) + "x" + std::to_string(frames[0].rows));
  recognizer::testing::ResetEngine();
}
// Factors 4, 2 and 1 turn the 640 x 480 fixtures into 160 x 120, 320 x 240 and full size, smallest
// first.
BENCHMARK(BM_EngineExtract)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

#if ORVO_HAVE_OPENCV
void BM_OpenCvSift(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  std::vector<cv::Mat> mats;
  for (const GreyImage& g : frames) {
    // The inner matrix only borrows the vector's memory, hence the const_cast; clone() gives each
    // matrix its own copy.
    mats.push_back(cv::Mat(g.rows, g.cols, CV_8UC1, const_cast<std::uint8_t*>(g.pixels.data())).clone());
  }
  auto sift = cv::SIFT::create();
  long keypoints = 0;
  for (auto _ : state) {
    for (const cv::Mat& mat : mats) {
      // Declared inside the loop, so allocating the results is timed for every image.
      std::vector<cv::KeyPoint> found;
      cv::Mat descriptors;
      sift->detectAndCompute(mat, cv::noArray(), found, descriptors);
      keypoints += static_cast<long>(found.size());
    }
  }
  ReportPerImage(state, mats.size(), keypoints);
  state.SetLabel(std::to_string(frames[0].cols) + "x" + std::to_string(frames[0].rows));
}
BENCHMARK(BM_OpenCvSift)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace orvo::bench
