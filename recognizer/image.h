#pragma once
// Creation of engine images (RecognizerImage) in a pool.

#include "orvolib.h"

namespace orvo::recognizer {

// Largest side of an image a caller may create; the engine's own working images (a doubled
// input) may be up to twice as large.
inline constexpr int kMaxCallerImageSide = 8192;
inline constexpr int kMaxWorkImageSide = 2 * kMaxCallerImageSide;

// Pixels left uninitialised, tag 0. Each row holds `cols` rounded up to a multiple of 64 pixels.
// Throws std::bad_alloc when the pool cannot grow; sizes must be 1 .. kMaxWorkImageSide.
RecognizerImage* CreateImage(int rows, int cols, int pool);

// Pixels a row of the image holds (its stride).
int ImageRowStride(int cols);

}  // namespace orvo::recognizer
