#pragma once
// A camera frame as the detectors see it: 24-bit pixels, three bytes each in the order blue,
// green, red; rows stored bottom-up (the first stored row is the bottom of the picture), each
// row `stride` bytes long, padded to a multiple of 4 bytes in the frames the cameras deliver.
// The view owns nothing; the detectors that draw overlays write into the pixels.

#include <cstdint>

namespace orvo::vision {

// A colour as 0x00BBGGRR: red in byte 0, green in byte 1, blue in byte 2.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue) {
  return static_cast<ColorRef>(red & 0xFF) | static_cast<ColorRef>(green & 0xFF) << 8 |
         static_cast<ColorRef>(blue & 0xFF) << 16;
}

struct FrameView {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one stored row to the next, at least 3 x width

  // The row length of a padded 24-bit frame of `width` pixels.
  static constexpr int PaddedStride(int width) { return (3 * width + 3) & ~3; }

  // Pixels to read, a positive size and rows long enough for their pixels.
  bool Valid() const { return bits != nullptr && width > 0 && height > 0 && stride >= 3 * width; }
};

}  // namespace orvo::vision
