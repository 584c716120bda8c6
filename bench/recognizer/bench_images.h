#pragma once
// Real images for the recognition benchmarks, as engine images and as 8-bit grey for OpenCV.

#include <cstdint>
#include <string>
#include <vector>

#include "orvolib.h"

namespace orvo::bench {

// 8-bit grey pixels, top row first: the engine's grey (38 R + 75 G + 15 B) / 128.
struct GreyImage {
  int rows = 0;
  int cols = 0;
  std::vector<std::uint8_t> pixels;
};

GreyImage LoadGrey(const std::string& relativePath);

// Area-averaged reduction by an integer factor.
GreyImage Reduce(const GreyImage& in, int factor);

// The block of `rows` x `cols` at (row, col).
GreyImage Block(const GreyImage& in, int row, int col, int rows, int cols);

// An engine image in `pool` holding the grey image (values * 128).
RecognizerImage* ToEngine(const GreyImage& in, int pool);

// The 640 x 480 fixtures.
std::vector<GreyImage> FrameSet();

}  // namespace orvo::bench
