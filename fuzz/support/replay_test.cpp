// Runs every stored input of a fuzz target (its corpus and its regression inputs, the folders
// in ORVO_FUZZ_INPUTS separated by ':') through the target once, in the normal test build.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

// A single allocation over 2 GiB is a finding, as libFuzzer's malloc limit makes it in a
// campaign (its default, the RSS limit of 2048 MB). ASAN_OPTIONS from the environment still
// apply on top of this.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2048"; }

namespace {

std::vector<std::filesystem::path> StoredInputs() {
  std::vector<std::filesystem::path> files;
  std::stringstream folders(ORVO_FUZZ_INPUTS);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One suite per target (ORVO_FUZZ_SUITE), so that the tests' names differ.
#define ORVO_REPLAY_TEST(suite) TEST(suite, EveryStoredInputRuns)

ORVO_REPLAY_TEST(ORVO_FUZZ_SUITE) {
  if (LLVMFuzzerInitialize != nullptr) {
    int argc = 0;
    char** argv = nullptr;
    LLVMFuzzerInitialize(&argc, &argv);
  }
  const auto files = StoredInputs();
  EXPECT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
