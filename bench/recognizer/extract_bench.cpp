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
  static std::vector<GreyImage> sets[5];
  if (sets[factor].empty()) {
    for (const GreyImage& g : FrameSet()) sets[factor].push_back(factor == 1 ? g : Reduce(g, factor));
  }
  return sets[factor];
}

void BM_EngineExtract(benchmark::State& state) {
  recognizer::testing::ResetEngine();
  RecognizerSetSearchParams(400, 0.1f);  // the program's threshold
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  std::vector<RecognizerImage*> images;
  for (const GreyImage& g : frames) images.push_back(ToEngine(g, POOL_CALLER));
  size_t i = 0;
  long keypoints = 0;
  for (auto _ : state) {
    RecognizerFreePool(POOL_IMAGE);
    RecognizerFeature* f = recognizer::ExtractKeypoints(*images[i++ % images.size()], true, POOL_IMAGE);
    for (; f; f = f->next) ++keypoints;
    benchmark::ClobberMemory();
  }
  state.counters["keypoints/image"] = benchmark::Counter(static_cast<double>(keypoints) / state.iterations());
  state.SetLabel(std::to_string(frames[0].cols) + "x" + std::to_string(frames[0].rows));
  recognizer::testing::ResetEngine();
}
BENCHMARK(BM_EngineExtract)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

#if ORVO_HAVE_OPENCV
void BM_OpenCvSift(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  std::vector<cv::Mat> mats;
  for (const GreyImage& g : frames) {
    mats.push_back(cv::Mat(g.rows, g.cols, CV_8UC1, const_cast<std::uint8_t*>(g.pixels.data())).clone());
  }
  auto sift = cv::SIFT::create();
  size_t i = 0;
  long keypoints = 0;
  for (auto _ : state) {
    std::vector<cv::KeyPoint> found;
    cv::Mat descriptors;
    sift->detectAndCompute(mats[i++ % mats.size()], cv::noArray(), found, descriptors);
    keypoints += static_cast<long>(found.size());
  }
  state.counters["keypoints/image"] = benchmark::Counter(static_cast<double>(keypoints) / state.iterations());
  state.SetLabel(std::to_string(frames[0].cols) + "x" + std::to_string(frames[0].rows));
}
BENCHMARK(BM_OpenCvSift)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace orvo::bench
