#pragma once
// Gradient magnitude and quantised orientation of a pyramid level, computed in place.
//
// For rows 0 .. R-2 and columns 0 .. C-2:
//   dx = p(r, c+1) - p(r, c),  dy = p(r, c) - p(r+1, c)   (x to the right, y upward)
//   magnitude = floor(sqrt(dx^2 + dy^2))                   -> written over `image`
//   bin = floor(base + t * (5.571395655990816 - 1.0997660565851646 t^2))  -> written over `bins`
// The polynomial approximates atan(t) in units of 10 degrees for |t| <= 1; t and base choose the
// octant:
//   |dy| < |dx|:     t = dy/dx,   base 18 (dx > 0), else 35.999 (dy > 0), else 0
//   dx = 0:          t = 0,       base 27 (dy > 0), 9 (dy < 0), 18 (dy = 0)
//   otherwise:       t = -dx/dy,  base 27 (dy > 0), else 9
// so bins are 10 degrees wide, 0 to 35, with bin 18 pointing right and bin 27 up.
// The last row and column keep their old values.
//
// Plain formula in double precision. Vector formula: single precision throughout, the magnitude
// sqrt(dx*dx + dy*dy) rounded to the nearest integer, and a bin above 35 folds back by 36; SSE2
// and scalar code give the same bits. Magnitudes saturate at 32767.

#include <cstdint>

#include "orvolib.h"

namespace orvo::recognizer {

struct GradientSample {
  std::int16_t magnitude;
  std::int16_t bin;
};

GradientSample ComputeGradient(int dx, int dy, bool vectorPath);

// `bins` must have the size of `image`.
void ComputeGradients(RecognizerImage& image, RecognizerImage& bins, bool vectorPath);

// The same with the vector formula taken 4 pixels at a time only (widest false) or also 8 at a
// time where the processor has AVX2 (widest true, what ComputeGradients does): the same bits.
void ComputeGradientsWith(RecognizerImage& image, RecognizerImage& bins, bool vectorPath,
                          bool widest);

}  // namespace orvo::recognizer
