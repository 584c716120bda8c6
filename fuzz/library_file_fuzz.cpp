// The recognition library file on any bytes, and recognition and training on a small image
// against what it loaded. Built twice: as library_file with the engine's pools as they are, and
// as library_file_pooled, where every pool record has a heap block of its own so that an
// overrun from one record into the next is seen.
//
// Input: a byte of choices (bit 0: train the image as a model too; bit 1: train it without
// doubling; bit 2: save what was loaded), a byte
// each for the image's rows and columns (16 to 79), their grey values (one byte a pixel, zeros
// where the input ends early), then the library file.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "entry_points.h"
#include "engine_state.h"
#include "fuzz/support/fuzz_input.h"
#include "library.h"
#include "platform/tests/temp_dir.h"
#include "pool.h"

namespace {

using namespace orvo::recognizer;

orvo::platform::testing::TempDir* g_folder = nullptr;

void ResetEngine() {
  ResetLibrary();
  for (int pool = 0; pool < kPoolCount; ++pool) PoolRelease(pool);
  ResetEngineState();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static orvo::platform::testing::TempDir folder;  // removed when the process exits
  g_folder = &folder;
#ifdef ORVO_FUZZ_BLOCK_PER_RECORD
  SetPoolBlockPerRecordForTesting(true);
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvo::fuzz::FuzzInput input(data, size);
  const std::uint8_t choices = input.Byte();
  const int rows = 16 + input.Byte() % 64;
  const int cols = 16 + input.Byte() % 64;
  const auto grey = input.Bytes(static_cast<std::size_t>(rows) * cols);
  const auto library = input.Rest();

  const std::string path = g_folder->File("orvolib.bin");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(library.data()),
              static_cast<std::streamsize>(library.size()));
  }
  ResetEngine();
  const int loaded = RecognizerLoadLibrary(path.c_str(), nullptr, nullptr);

  RecognizerImage* image = RecognizerCreateImage(rows, cols, POOL_CALLER);
  if (image != nullptr) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const std::size_t at = static_cast<std::size_t>(r) * cols + c;
        image->pixels[r][c] = static_cast<std::int16_t>(at < grey.size() ? grey[at] * 128 : 0);
      }
    }
    RecognizerRecognize(image, 0);
    if ((choices & 1) != 0) {
      RecognizerAddModel(image, (choices & 2) != 0 ? 1 : 0);
      RecognizerRecognize(image, 0);
    }
  }
  if (loaded == 1 && (choices & 4) != 0) {
    const std::string again = g_folder->File("again.bin");
    RecognizerSaveLibrary(again.c_str());
    ::unlink(again.c_str());
  }
  ResetEngine();
  return 0;
}
