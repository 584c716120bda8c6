// One vision pass of the camera thread (engine image of the band, recognition, outlines into
// detection events) at 320 x 240 with 1 and 20 trained objects, beside the engine's own
// RecognizerRecognize on the same band image.

#include <benchmark/benchmark.h>

#include <cstring>

#include "app/camera/tests/camera_fixture.h"
#include "app/camera/camera_view_payload.h"
#include "app/recognition/engine_image.h"

namespace orvo::app {
namespace {

// Holds a loaded engine binding and the function table the benchmarks call directly. Members are
// initialised in declaration order, so prompts exists before binding takes it, and the constructor
// body loads the library before f is set.
struct Engine {
  Engine() {
    binding.Load(std::string(ENGINE_FOLDER) + "/liborvolib.so");
    f = &binding.Functions();
  }
  void Train(const CDib24Bitmap& image, int tag) {
    RecognizerImage* engineImage = f->RecognizerCreateImage(image.Height(), image.Width(), POOL_CALLER);
    FillEngineImage(image, *engineImage);
    engineImage->tag = tag;
    f->RecognizerAddModel(engineImage, 1);
    // The source image is needed only while the model is added; emptying the caller pool per
    // object keeps images from piling up.
    f->RecognizerFreePool(POOL_CALLER);
  }
  testing::ScriptedPrompts prompts;
  CRecognizerBinding binding{prompts, [] {}};
  const RecognizerFunctions* f = nullptr;
};

// The library: the box, then crops of the other test pictures up to `count` objects.
Engine& EngineWith(int count) {
  // Google Benchmark may call a benchmark function several times to settle the iteration count.
  // The statics keep one engine and the number of objects it holds, so repeated calls train
  // nothing twice.
  static Engine* engine = nullptr;
  static int trained = 0;
  if (engine == nullptr) {
    engine = new Engine;
    engine->Train(testing::LoadFrame("images/box.png"), 0);
    trained = 1;
  }
  static const char* pictures[] = {"images/graf1.png", "images/aero1.jpg", "images/Blender_Suzanne1.jpg"};
  for (; trained < count; ++trained) {
    const CDib24Bitmap picture = testing::LoadFrame(pictures[trained % 3]);
    // Each picture is a 3 x 3 grid of cells. For trained = 14 the picture is 14 % 3 = 2, cx = 4 %
    // 3 = 1 and cy = 1 % 3 = 1, the middle cell; values 1 to 27 give different crops.
    const int w = picture.Width() / 3, h = picture.Height() / 3;
    const int cx = (trained / 3) % 3, cy = (trained / 9) % 3;
    CDib24Bitmap crop(w, h);
    for (int y = 0; y < h; ++y) std::memcpy(crop.TopRow(y), picture.TopRow(cy * h + y) + 3 * cx * w, 3u * w);
    engine->Train(crop, trained);
  }
  return *engine;
}

CDib24Bitmap Scene() { return StretchFrame(testing::LoadFrame("images/box_in_scene.png"), 320, 240); }

void BM_VisionPass(benchmark::State& state) {
  Engine& engine = EngineWith(static_cast<int>(state.range(0)));
  testing::CameraFixture fixture([] { return std::vector<CaptureDeviceName>{}; });
  fixture.m_engine = engine.f;
  CCameraVision vision(fixture.Environment());
  CDib24Bitmap frame = Scene();
  vision.UpdateRecognitionBand(frame.Height());
  std::size_t events = 0;
  // Building the engine image is timed here, unlike in BM_RecognizerRecognize. The list starts
  // empty in each pass, so events ends as the last pass's count, not a sum.
  for (auto _ : state) {
    std::vector<DetectionEvent> found;
    vision.RecognizeObjects(*engine.f, vision.MakeRecognizerImage(*engine.f, frame), found);
    events = found.size();
  }
  state.counters["events"] = static_cast<double>(events);
}

void BM_RecognizerRecognize(benchmark::State& state) {
  Engine& engine = EngineWith(static_cast<int>(state.range(0)));
  testing::CameraFixture fixture([] { return std::vector<CaptureDeviceName>{}; });
  CCameraVision vision(fixture.Environment());
  CDib24Bitmap frame = Scene();
  vision.UpdateRecognitionBand(frame.Height());
  for (auto _ : state) {
    // The image is built and the caller pool emptied with the clock stopped, so only
    // RecognizerRecognize is timed; the pool release is why each iteration needs a new image.
    state.PauseTiming();
    RecognizerImage* image = vision.MakeRecognizerImage(*engine.f, frame);
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine.f->RecognizerRecognize(image, 0));
    state.PauseTiming();
    engine.f->RecognizerFreePool(POOL_CALLER);
    state.ResumeTiming();
  }
}

// The library only grows: both cases with 1 object run before both with 20.
BENCHMARK(BM_VisionPass)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizerRecognize)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisionPass)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizerRecognize)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::app
