// Training 100 objects: through the program's binding (liborvolib.so opened with dlopen, the
// object library, a progress window pumped per object, the library file and the index saved)
// against the engine alone (the same images and calls on the statically linked engine, the
// library file saved). The objects are 100 blocks of 160 x 120 cut from the 640 x 480
// fixtures.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/main_window_layout.h"
#include "app/recognition/engine_image.h"
#include "app/recognition/live_vision.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "entry_points.h"
#include "image_files.h"
#include "platform/number_text.h"
#include "platform/tests/temp_dir.h"

namespace {

using orvo::app::CDib24Bitmap;

constexpr int kObjects = 100;

// The first call decodes the pictures and cuts the blocks; later calls copy the cached vector.
// Both benchmarks call it before their loops, so decoding is not timed.
std::vector<CDib24Bitmap> Objects() {
  static std::vector<CDib24Bitmap> objects;
  if (!objects.empty()) return objects;
  const char* names[] = {"aero1.jpg", "aero3.jpg", "Blender_Suzanne1.jpg", "Blender_Suzanne2.jpg"};
  for (int i = 0; i < kObjects; ++i) {
    const auto rgb = orvo::testsupport::LoadRgb(orvo::testsupport::TestDataPath(std::string("images/") + names[i % 4]));
    const int block = i / 4;  // 25 blocks per picture on a 5 x 5 grid of offsets
    // Steps of 120 and 90 are smaller than the 160 x 120 block, so neighbours overlap, and the
    // last offsets just fit: 480 + 160 = 640 and 360 + 120 = 480. Object 57 comes from picture 1,
    // block 14, at x0 = 480, y0 = 180.
    const int x0 = (block % 5) * 120;
    const int y0 = (block / 5) * 90;
    CDib24Bitmap image(160, 120);
    for (int y = 0; y < 120; ++y) {
      std::uint8_t* row = image.TopRow(y);
      for (int x = 0; x < 160; ++x) {
        const std::uint8_t* p = rgb->rgb.data() + 3 * (static_cast<std::size_t>(y0 + y) * rgb->width + x0 + x);
        // The source pixels are RGB and the bitmap's are BGR, so the outer two bytes trade places.
        row[3 * x] = p[2];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[0];
      }
    }
    objects.push_back(std::move(image));
  }
  return objects;
}

// A progress window that draws nothing: the setters are empty and Pump is only a compiler barrier,
// so the timing includes the calls but no GUI work.
class PumpedWindow final : public orvo::app::ProgressWindow {
 public:
  void SetRange(int) override {}
  void SetPosition(int) override {}
  void SetText(std::string_view) override {}
  void Pump() override { benchmark::ClobberMemory(); }
};

class PumpedWindows final : public orvo::app::ProgressWindows {
 public:
  std::unique_ptr<orvo::app::ProgressWindow> Open(orvo::app::ProgressKind) override {
    return std::make_unique<PumpedWindow>();
  }
};

void BM_TrainThroughBinding(benchmark::State& state) {
  const std::vector<CDib24Bitmap> objects = Objects();
  for (auto _ : state) {
    state.PauseTiming();
    orvo::platform::testing::TempDir folder;
    ::mkdir(folder.File("objects").c_str(), 0755);
    orvo::app::testing::RecordingControlHost controls(orvo::app::MainWindowLayout());
    orvo::app::testing::ScriptedPrompts prompts;
    PumpedWindows windows;
    // The lambda given to vision captures this flag by reference, so it is declared first and
    // outlives vision. It stays false while the engine loads and the library fills, and turns true
    // just before training is timed.
    bool on = false;
    orvo::app::CLiveVision vision({controls, prompts, folder.Path() + "/", ENGINE_FOLDER, &windows, [] {},
                                   [&on] { return on; }, [] {}});
    vision.LoadEngineAndOpenCameras(false);
    for (int i = 0; i < kObjects; ++i) {
      auto entry = std::make_unique<orvo::app::CObjectLibraryEntry>();
      entry->m_name = orvo::platform::FormatC(16, "o%d", i);
      entry->SetImage(objects[static_cast<std::size_t>(i)], true);  // no file to read it from
      vision.Library().AddEntry(std::move(entry));
    }
    on = true;
    state.ResumeTiming();
    vision.Recognition().TrainRecognizer(false, false);
    state.PauseTiming();
    // Checked with the clock stopped: a run that left objects out would look fast, so it is
    // reported as an error.
    if (vision.Library().UntrainedCount() != 0) state.SkipWithError("objects left untrained");
    vision.UnloadRecognizer();
    state.ResumeTiming();
  }
}
// Wall-clock time decides the iteration count, so waiting on file writes counts as well as CPU
// time.
BENCHMARK(BM_TrainThroughBinding)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrainEngineAlone(benchmark::State& state) {
  const std::vector<CDib24Bitmap> objects = Objects();
  for (auto _ : state) {
    state.PauseTiming();
    orvo::platform::testing::TempDir folder;
    // The engine's state is global and outlasts an iteration. Dropping the library pool here keeps
    // the previous iteration's 100 models from adding to this one's; the call after the loop does
    // the same for the last.
    RecognizerFreePool(POOL_LIBRARY);
    RecognizerSetSearchParams(400, 0.1f);
    state.ResumeTiming();
    for (int i = 0; i < kObjects; ++i) {
      const CDib24Bitmap& image = objects[static_cast<std::size_t>(i)];
      RecognizerImage* engineImage = RecognizerCreateImage(image.Height(), image.Width(), POOL_CALLER);
      orvo::app::FillEngineImage(image, *engineImage);
      engineImage->tag = i;
      RecognizerAddModel(engineImage, 1);
      RecognizerFreePool(POOL_CALLER);
    }
    RecognizerSaveLibrary(folder.File("orvolib.bin").c_str());
  }
  RecognizerFreePool(POOL_LIBRARY);
}
BENCHMARK(BM_TrainEngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
