// The object library's start: reading an index of 10,000 entries (each image read, what the
// library keeps of it kept, the combo box filled once) as the program does before its window
// shows. The entries name 100 image files of 320 x 240 (24-bit BMP, a camera snapshot's size),
// 100 entries each, so the folder stays small; every file is read again for every entry that
// names it. Reported with each run: the entries read, the bytes of image memory the entries
// hold afterwards and the growth of the resident set over the read.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/objects/object_library.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/number_text.h"
#include "platform/tests/temp_dir.h"

namespace {

using orvo::app::CDib24Bitmap;

constexpr int kEntries = 10000;
constexpr int kFiles = 100;

long ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The program folder with objects/orvolib.ini and its image files.
std::string MakeFolder(const orvo::platform::testing::TempDir& folder) {
  ::mkdir(folder.File("objects").c_str(), 0755);
  for (int f = 0; f < kFiles; ++f) {
    CDib24Bitmap image(320, 240);
    for (int y = 0; y < 240; ++y) {
      std::uint8_t* row = image.TopRow(y);
      for (int x = 0; x < 3 * 320; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y * 3 + f * 11);
    }
    orvo::app::SaveImageFile(image, orvo::app::kImageBmp, folder.File(orvo::platform::FormatC(64, "objects/o%d.bmp", f)),
                             75, 0, true, nullptr);
  }
  std::string index = "[ImageLibrary]\r\nEntryCount=" + std::to_string(kEntries) + "\r\nNextID=" +
                      std::to_string(kEntries + 1) + "\r\nNewestFirst=1\r\n";
  for (int i = 0; i < kEntries; ++i) {
    index += orvo::platform::FormatC(128, "Entry%d=Object%d|objects\\o%d.bmp|1|sounds\\s.wav|100.000|Centimeters|400|p\r\n",
                                     i, i, i % kFiles);
  }
  const std::string path = folder.File("objects/orvolib.ini");
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(index.data(), 1, index.size(), out);
    std::fclose(out);
  }
  return path;
}

void BM_ReadLibraryIndex(benchmark::State& state) {
  const orvo::platform::testing::TempDir folder;
  const std::string index = MakeFolder(folder);
  orvo::app::testing::RecordingControlHost controls(orvo::app::MainWindowLayout());
  orvo::app::testing::ScriptedPrompts prompts;
  long grown = 0;
  std::size_t held = 0;
  int count = 0;
  for (auto _ : state) {
    orvo::app::CObjectLibrary library(controls, prompts, folder.Path() + "/");
    state.PauseTiming();
    ::malloc_trim(0);  // the previous run's memory back to the system
    const long before = ResidentBytes();
    state.ResumeTiming();
    library.ReadIndex(index, false);
    state.PauseTiming();
    grown = ResidentBytes() - before;
    count = library.Count();
    held = 0;
    for (int i = 0; i < count; ++i) held += library.GetEntry(i)->m_image.Size();
    state.ResumeTiming();
  }
  state.counters["entries"] = count;
  state.counters["image_MB_held"] = static_cast<double>(held) / 1e6;
  state.counters["rss_MB_grown"] = static_cast<double>(grown) / 1e6;
}
BENCHMARK(BM_ReadLibraryIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
