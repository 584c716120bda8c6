#pragma once
// The pyramid's blur: a separable 7-tap filter, first down the columns, then along the rows.
//
// Weights 0.03, 0.105, 0.222, 0.286, 0.222, 0.105, 0.03 (they add up to 1). Coordinates outside
// the image are clamped to the nearest edge pixel, so near a border the outer weights pile up
// on the edge pixel. Each pass truncates toward zero to 16 bits.
//
// Plain formula: every sum in double precision, terms added from the first tap to the last.
// Vector formula: the weights as 16-bit fixed point (1966, 6881, 14549, 18743, i.e. weight *
// 65536), each product contributing its high 16 bits (arithmetic shift), the seven terms added
// in 16-bit arithmetic, plus 3. Output pixels whose 7-tap window crosses the border (the first
// and last three rows of the column pass, the first and last three columns of the row pass) use
// the plain formula. The vector formula is integer arithmetic: SSE2 and scalar code give the
// same bits.

#include "orvolib.h"

namespace orvo::recognizer {

// `out` must have the size of `in`; the two must not share pixels.
void BlurImage(const RecognizerImage& in, RecognizerImage& out, bool vectorPath);

// The same with the vector formula taken 8 pixels at a time only (widest false) or also 16 at
// a time where the processor has AVX2 (widest true, what BlurImage does): the same bits.
void BlurImageWith(const RecognizerImage& in, RecognizerImage& out, bool vectorPath,
                   bool widest);

}  // namespace orvo::recognizer
