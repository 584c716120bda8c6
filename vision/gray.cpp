/*
 * Averages the three colour bytes of each pixel into one tightly packed grey image, as doubles or
 * as ints.
 */
#include "vision/gray.h"

#include <cstddef>

namespace orvo::vision {

int rgb2gray(int rows, int cols, const std::uint8_t* pixels, int stride, double* out) {
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(r) * stride;
    double* line = out + static_cast<std::ptrdiff_t>(r) * cols;
    for (int c = 0; c < cols; ++c, p += 3) line[c] = (p[0] + p[2] + p[1]) * 0.3333333333333333;
  }
  return 0;
}

int rgb2gray_i(int rows, int cols, const std::uint8_t* pixels, int stride, int* out) {
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(r) * stride;
    int* line = out + static_cast<std::ptrdiff_t>(r) * cols;
    // Division drops the fraction: bytes 10, 20 and 31 sum to 61 and give 20, where the double
    // version gives about 20.33.
    for (int c = 0; c < cols; ++c, p += 3) line[c] = (p[0] + p[1] + p[2]) / 3;
  }
  return 0;
}

}  // namespace orvo::vision
