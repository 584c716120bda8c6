#pragma once
// Doubling, 2/3 resampling and differences of engine images. Each result is a new image in the
// given pool (std::bad_alloc when it cannot grow).

#include "orvolib.h"

namespace orvo::recognizer {

// R x C becomes (2R - 2) x (2C - 2): source pixels on the even positions, pairs averaged
// ((a + b) >> 1) between them, and the rounded mean of four ((sum + 2) >> 2) in the middle.
// Null when R or C is below 2 (nothing to interpolate).
RecognizerImage* DoubleImage(const RecognizerImage& in, int pool);

// R x C becomes (2R/3) x (2C/3). Output (i, j) reads the 3 x 3 block with top-left
// (3*(i/2), 3*(j/2)); its near row is the block's first row for even i and its last for odd i,
// likewise the near column for j; the middle row and column are the far ones:
//   value = 0.5625 near-near + 0.1875 (middle, near) + 0.1875 (near, middle) + 0.0625 middle-middle,
// truncated. Null when the result would be empty.
RecognizerImage* ResampleTwoThirds(const RecognizerImage& in, int pool);

// a - b pixel by pixel with 16-bit wrap-around.
RecognizerImage* SubtractImages(const RecognizerImage& a, const RecognizerImage& b, int pool);

}  // namespace orvo::recognizer
