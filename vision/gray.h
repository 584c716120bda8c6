#pragma once
// Colour to grey: rows x cols pixels of three bytes (blue, green, red), rows `stride` bytes
// apart (at least 3 x cols), in the order given (no flip).

#include <cstdint>

namespace orvo::vision {

// out = (B + R + G) x 0.3333333333333333.
int rgb2gray(int rows, int cols, const std::uint8_t* pixels, int stride, double* out);
// out = (B + G + R) / 3 in integer division.
int rgb2gray_i(int rows, int cols, const std::uint8_t* pixels, int stride, int* out);

}  // namespace orvo::vision
