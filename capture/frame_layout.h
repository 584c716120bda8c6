#pragma once
// Row layouts of the bottom-up 24-bit BGR frames the library hands out.

#include <cstdint>
#include <optional>

namespace vidgrab {

struct FrameLayout {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next, >= width * 3

  int64_t bytes() const { return int64_t(stride) * height; }
};

// DIB rows: padded to a multiple of 4 bytes.
inline FrameLayout paddedLayout(int width, int height) {
  return {width, height, (width * 3 + 3) & ~3};
}

// Rows of exactly width * 3 bytes.
inline FrameLayout packedLayout(int width, int height) { return {width, height, width * 3}; }

// The layout a caller's buffer of `size` bytes stands for, or nothing when the size matches
// neither the padded nor the packed frame of that width and height.
inline std::optional<FrameLayout> layoutForBufferSize(int width, int height, int64_t size) {
  const FrameLayout padded = paddedLayout(width, height);
  if (size == padded.bytes()) return padded;
  const FrameLayout packed = packedLayout(width, height);
  if (size == packed.bytes()) return packed;
  return std::nullopt;
}

}  // namespace vidgrab
