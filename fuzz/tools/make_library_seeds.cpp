// Writes the seed inputs of the library file targets into fuzz/corpus/library_file/, and the
// input of the library file whose huge orientation once hung recognition into
// fuzz/regressions/library_file/: each a small library the engine trained and saved itself
// from a crop of a fixture image, with a crop of the same image to recognise.
//
//   build/asan/fuzz/fuzz_make_library_seeds <repository's top folder>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_images.h"
#include "entry_points.h"
#include "pool.h"

namespace {

using namespace orvo::recognizer;
using Bytes = std::vector<std::uint8_t>;

struct Crop {
  const char* name;
  const char* image;
  int row, col, rows, cols;
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The target's input: choices, rows and columns less 16, grey bytes, then the library.
Bytes TargetInput(std::uint8_t choices, const RecognizerImage& image, const Bytes& library) {
  Bytes input{choices, static_cast<std::uint8_t>(image.rows - 16),
              static_cast<std::uint8_t>(image.cols - 16)};
  for (int r = 0; r < image.rows; ++r) {
    for (int c = 0; c < image.cols; ++c) input.push_back(static_cast<std::uint8_t>(image.pixels[r][c] / 128));
  }
  input.insert(input.end(), library.begin(), library.end());
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <repository folder>\n", argv[0]);
    return 2;
  }
  const std::string top = argv[1];
  const std::string scratch = "/tmp/orvo-library-seed.bin";
  const Crop crops[] = {
      {"box-48", "images/box.png", 100, 100, 48, 48},
      {"box-64", "images/box.png", 60, 120, 64, 64},
      {"aero-64", "images/aero1.jpg", 120, 160, 64, 64},
  };
  for (const Crop& crop : crops) {
    orvo::recognizer::testing::ResetEngine();
    RecognizerImage* whole = orvo::recognizer::testing::LoadEngineImage(crop.image, POOL_CALLER);
    if (whole == nullptr) return 1;
    RecognizerImage* model = orvo::recognizer::testing::CopyBlock(*whole, crop.row, crop.col, crop.rows, crop.cols, POOL_LIBRARY);
    RecognizerImage* scene = orvo::recognizer::testing::CopyBlock(*whole, crop.row, crop.col, crop.rows, crop.cols, POOL_CALLER);
    RecognizerAddModel(model, 1);
    if (RecognizerSaveLibrary(scratch.c_str()) != 1) return 1;
    const Bytes library = ReadFile(scratch);
    const std::string name = crop.name;
    WriteFile(top + "/fuzz/corpus/library_file/" + name, TargetInput(0, *scene, library));
    WriteFile(top + "/fuzz/corpus/library_file/" + name + "-train", TargetInput(7, *scene, library));
    if (name == "box-48") {
      // Keypoint 0's orientation (after the 28-byte header, one model record and the keypoint count,
      // 24 bytes into the record) set to 1e15.
      Bytes damaged = library;
      const float huge = 1e15f;
      std::memcpy(damaged.data() + 28 + 16 + 4 + 24, &huge, sizeof huge);
      WriteFile(top + "/fuzz/regressions/library_file/orientation-1e15", TargetInput(0, *scene, damaged));
    }
  }
  std::remove(scratch.c_str());
  orvo::recognizer::testing::ResetEngine();
  return 0;
}
