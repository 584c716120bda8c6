#pragma once
// Reading PNG and JPEG fixtures for tests and benchmarks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvo::testsupport {

// 8-bit RGB pixels, top row first, rows packed (3 * width bytes each).
struct RgbPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The largest picture decoded, as the program's image layer takes it: a file may declare any
// size in a few bytes, and its pixels are allocated before they are read.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// Decodes a PNG or JPEG file (chosen by its signature); nullopt when the file is missing or bad,
// or declares a picture larger than the limits above (checked before decoding).
std::optional<RgbPixels> LoadRgb(const std::string& path);

// Full path of a file in the project's test-data folder, e.g. TestDataPath("images/box.png").
std::string TestDataPath(const std::string& relative);

}  // namespace orvo::testsupport
