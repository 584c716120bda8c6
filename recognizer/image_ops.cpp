/*
 * Each operation fills a new image through the row pointers and leaves its inputs unchanged.
 * DoubleImage and ResampleTwoThirds blend neighbouring pixels and return null for inputs that are
 * too small before allocating anything. SubtractImages takes its size from `a`, so `b` must be at
 * least as large.
 */
#include "image_ops.h"

#include <cstdint>

#include "image.h"

namespace orvo::recognizer {

RecognizerImage* DoubleImage(const RecognizerImage& in, int pool) {
  if (in.rows < 2 || in.cols < 2) return nullptr;
  RecognizerImage* out = CreateImage(2 * in.rows - 2, 2 * in.cols - 2, pool);
  // The last source row and column serve only as lower and right neighbours, so both loops stop
  // one short: 3 rows give 4.
  for (int r = 0; r + 1 < in.rows; ++r) {
    const std::int16_t* src = in.pixels[r];
    const std::int16_t* below = in.pixels[r + 1];
    std::int16_t* even = out->pixels[2 * r];
    std::int16_t* odd = out->pixels[2 * r + 1];
    for (int c = 0; c + 1 < in.cols; ++c) {
      const int p = src[c];
      const int right = src[c + 1];
      const int down = below[c];
      const int diag = below[c + 1];
      even[2 * c] = static_cast<std::int16_t>(p);
      odd[2 * c] = static_cast<std::int16_t>((down + p) >> 1);
      even[2 * c + 1] = static_cast<std::int16_t>((right + p) >> 1);
      odd[2 * c + 1] = static_cast<std::int16_t>((down + right + p + diag + 2) >> 2);
    }
  }
  return out;
}

RecognizerImage* ResampleTwoThirds(const RecognizerImage& in, int pool) {
  const int rows = 2 * in.rows / 3;
  const int cols = 2 * in.cols / 3;
  if (rows < 1 || cols < 1) return nullptr;
  RecognizerImage* out = CreateImage(rows, cols, pool);
  // 9/16, 3/16, 3/16 and 1/16: exact in integers, truncated toward zero like the weights.
  auto blend = [](int nearNear, int middleNear, int nearMiddle, int middleMiddle) {
    return static_cast<std::int16_t>((9 * nearNear + 3 * middleNear + 3 * nearMiddle +
                                      middleMiddle) / 16);
  };
  for (int i = 0; i < rows; ++i) {
    const int top = 3 * (i / 2);
    // For i = 3, top is 3: the near row is 5 and the middle row 4.
    const std::int16_t* n = in.pixels[(i % 2) ? top + 2 : top];  // near row
    const std::int16_t* m = in.pixels[top + 1];                   // middle row
    std::int16_t* dst = out->pixels[i];
    int j = 0;
    for (int left = 0; j + 1 < cols; j += 2, left += 3) {
      dst[j] = blend(n[left], m[left], n[left + 1], m[left + 1]);
      dst[j + 1] = blend(n[left + 2], m[left + 2], n[left + 1], m[left + 1]);
    }
    // An odd output width leaves one pixel whose block may lack a third column: 5 input columns
    // give 3 outputs, the last read from columns 3 and 4.
    if (j < cols) {
      const int left = 3 * (j / 2);
      dst[j] = blend(n[left], m[left], n[left + 1], m[left + 1]);
    }
  }
  return out;
}

RecognizerImage* SubtractImages(const RecognizerImage& a, const RecognizerImage& b, int pool) {
  RecognizerImage* out = CreateImage(a.rows, a.cols, pool);
  for (int r = 0; r < a.rows; ++r) {
    const std::int16_t* pa = a.pixels[r];
    const std::int16_t* pb = b.pixels[r];
    std::int16_t* d = out->pixels[r];
    for (int c = 0; c < a.cols; ++c) d[c] = static_cast<std::int16_t>(pa[c] - pb[c]);
  }
  return out;
}

}  // namespace orvo::recognizer
