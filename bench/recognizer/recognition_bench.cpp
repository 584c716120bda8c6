// Whole recognition of one frame against a 20-object library (extraction, search, clustering
// and verification), beside OpenCV's SIFT + FLANN + RANSAC homography on the same pixels; and
// training 100 objects, saving and loading their library file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_images.h"
#include "engine_images.h"
#include "engine_state.h"
#include "entry_points.h"

#if ORVO_HAVE_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#endif

namespace orvo::bench {
namespace {

// Object images: non-overlapping size x size blocks cut from the fixtures, image after image,
// until there are `count` of them (the frames below show the same scenes from elsewhere).
std::vector<GreyImage> Objects(int count, int size) {
  std::vector<GreyImage> objects;
  for (int round = 0; static_cast<int>(objects.size()) < count; ++round) {
    for (const char* file : {"images/graf1.png", "images/aero1.jpg", "images/box.png",
                             "images/Blender_Suzanne1.jpg", "images/box_in_scene.png",
                             "images/graf3.png", "images/aero3.jpg"}) {
      const GreyImage g = Reduce(LoadGrey(file), round + 1);
      for (int row = 0; row + size <= g.rows; row += size) {
        for (int col = 0; col + size <= g.cols; col += size) {
          if (static_cast<int>(objects.size()) < count) objects.push_back(Block(g, row, col, size, size));
        }
      }
    }
  }
  return objects;
}

void TrainLibrary(const std::vector<GreyImage>& objects) {
  int tag = 0;
  for (const GreyImage& o : objects) {
    RecognizerImage* image = ToEngine(o, POOL_LIBRARY);
    image->tag = tag++;
    RecognizerAddModel(image, 1);
  }
}

// The frames: 640 x 480 views of the graffiti wall (from the other viewpoint) and of the rendered
// head, and the recognition band of a 160 x 120 aerial frame (72 rows of a widescreen band),
// which the engine doubles. The library's first objects are cut from graf1, aero1, box and the
// first rendered view.
GreyImage Frame(int which) {
  switch (which) {
    case 0: return Block(LoadGrey("images/graf3.png"), 80, 80, 480, 640);
    case 1: return LoadGrey("images/Blender_Suzanne2.jpg");
    default: return Block(Reduce(LoadGrey("images/aero1.jpg"), 4), 24, 0, 72, 160);
  }
}

void BM_EngineRecognize(benchmark::State& state) {
  recognizer::testing::ResetEngine();
  RecognizerSetSearchParams(100, 0.1f);  // the program's setting below 100 objects
  TrainLibrary(Objects(20, 160));
  const GreyImage frame = Frame(static_cast<int>(state.range(0)));
  RecognizerImage* image = ToEngine(frame, POOL_CALLER);
  long matches = 0;
  for (auto _ : state) {
    for (RecognizerMatch* m = RecognizerRecognize(image, 0); m; m = m->next) ++matches;
  }
  state.counters["matches/frame"] = static_cast<double>(matches) / state.iterations();
  state.SetLabel(std::to_string(frame.cols) + "x" + std::to_string(frame.rows));
  recognizer::testing::ResetEngine();
}
BENCHMARK(BM_EngineRecognize)->Arg(2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if ORVO_HAVE_OPENCV
cv::Mat ToMat(const GreyImage& g) {
  return cv::Mat(g.rows, g.cols, CV_8UC1, const_cast<std::uint8_t*>(g.pixels.data())).clone();
}

void BM_OpenCvRecognize(benchmark::State& state) {
  cv::setNumThreads(1);
  auto sift = cv::SIFT::create();
  cv::FlannBasedMatcher matcher;
  std::vector<std::vector<cv::KeyPoint>> objectKeypoints;
  for (const GreyImage& o : Objects(20, 160)) {
    std::vector<cv::KeyPoint> k;
    cv::Mat d;
    sift->detectAndCompute(ToMat(o), cv::noArray(), k, d);
    objectKeypoints.push_back(k);
    matcher.add(std::vector<cv::Mat>{d});
  }
  matcher.train();
  const GreyImage frame = Frame(static_cast<int>(state.range(0)));
  const cv::Mat image = ToMat(frame);
  long matches = 0;
  for (auto _ : state) {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    sift->detectAndCompute(image, cv::noArray(), keypoints, descriptors);
    if (descriptors.empty()) continue;
    std::vector<std::vector<cv::DMatch>> knn;
    matcher.knnMatch(descriptors, knn, 2);
    std::vector<std::vector<cv::Point2f>> from(objectKeypoints.size());
    std::vector<std::vector<cv::Point2f>> to(objectKeypoints.size());
    for (const auto& pair : knn) {
      if (pair.size() < 2 || pair[0].distance >= 0.8f * pair[1].distance) continue;
      from[pair[0].imgIdx].push_back(objectKeypoints[pair[0].imgIdx][pair[0].trainIdx].pt);
      to[pair[0].imgIdx].push_back(keypoints[pair[0].queryIdx].pt);
    }
    for (size_t o = 0; o < from.size(); ++o) {
      if (from[o].size() < 4) continue;
      cv::Mat inliers;
      const cv::Mat h = cv::findHomography(from[o], to[o], cv::RANSAC, 3.0, inliers);
      if (!h.empty() && cv::countNonZero(inliers) >= 10) ++matches;
    }
  }
  state.counters["matches/frame"] = static_cast<double>(matches) / state.iterations();
  state.SetLabel(std::to_string(frame.cols) + "x" + std::to_string(frame.rows));
}
BENCHMARK(BM_OpenCvRecognize)->Arg(2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

void BM_Train100Objects(benchmark::State& state) {
  const std::vector<GreyImage> objects = Objects(100, 128);
  for (auto _ : state) {
    recognizer::testing::ResetEngine();
    TrainLibrary(objects);
  }
  int models = 0;
  for (const RecognizerModel* m = RecognizerGetModelList(); m; m = m->next) ++models;
  state.counters["models"] = models;
  recognizer::testing::ResetEngine();
}
BENCHMARK(BM_Train100Objects)->Iterations(3)->Unit(benchmark::kMillisecond);

// A library file of 100 trained objects, written once and removed at exit.
struct SavedLibrary {
  std::string path = "/tmp/orvo-bench-" + std::to_string(::getpid()) + ".bin";
  SavedLibrary() {
    recognizer::testing::ResetEngine();
    TrainLibrary(Objects(100, 128));
    RecognizerSaveLibrary(path.c_str());
    recognizer::testing::ResetEngine();
  }
  ~SavedLibrary() { std::remove(path.c_str()); }
};

const std::string& SavedLibraryPath() {
  static const SavedLibrary library;
  return library.path;
}

void BM_SaveLibrary100(benchmark::State& state) {
  recognizer::testing::ResetEngine();
  TrainLibrary(Objects(100, 128));
  const std::string path = SavedLibraryPath() + ".save";
  for (auto _ : state) {
    if (!RecognizerSaveLibrary(path.c_str())) state.SkipWithError("save failed");
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  state.counters["bytes"] = static_cast<double>(std::ftell(f));
  std::fclose(f);
  std::remove(path.c_str());
  recognizer::testing::ResetEngine();
}
BENCHMARK(BM_SaveLibrary100)->Unit(benchmark::kMillisecond);

void BM_LoadLibrary100(benchmark::State& state) {
  const std::string& path = SavedLibraryPath();
  for (auto _ : state) {
    state.PauseTiming();
    recognizer::testing::ResetEngine();
    state.ResumeTiming();
    if (!RecognizerLoadLibrary(path.c_str(), nullptr, nullptr)) {
      state.SkipWithError("load failed");
      break;
    }
  }
  state.counters["keypoints"] = recognizer::Engine().libraryFeatureCount;
  recognizer::testing::ResetEngine();
}
BENCHMARK(BM_LoadLibrary100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::bench
