#pragma once
// Size limits and row arithmetic of the program's images. Sizes that come from a file or a peer
// are checked against these limits, in 64 bits, before any memory is allocated for them.

#include <cstdint>

namespace orvo::app {

// The largest width or height accepted, and the largest number of pixels (192 MB at 24 bits).
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// True when width x height may be allocated (both at least 0; an empty image is acceptable).
constexpr bool ImageSizeAcceptable(std::int64_t width, std::int64_t height) {
  return width >= 0 && height >= 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// Bytes per row of a 24-bit image: 3 x width padded to a multiple of 4.
constexpr std::int64_t RowBytes24(std::int64_t width) { return (3 * width + 3) & ~std::int64_t{3}; }

// Bytes per row of a 16-bit image: width rounded up to an even number of pixels, 2 bytes each.
constexpr std::int64_t RowBytes16(std::int64_t width) { return ((width + 1) & ~std::int64_t{1}) * 2; }

}  // namespace orvo::app
