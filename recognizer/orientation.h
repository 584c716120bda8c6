#pragma once
// Dominant gradient orientation around a keypoint.
//
// A 36-bin histogram over the 19 x 19 window centred on the keypoint's level position: each
// pixel with 0 <= r < R-2, 0 <= c < C-2 and a positive magnitude adds magnitude * weight to the
// bin its orientation image holds, with weight = exp(-(di^2 + dj^2) / 18) inside the disc
// di^2 + dj^2 < 81.5 and 0 outside. The histogram is smoothed twice in place, bin 0 first: each
// bin becomes 0.25 (previous bin's old value + next bin's current value) + 0.5 its own value,
// circularly. The peak is the first bin with the largest value; the orientation is its centre,
// (bin + 0.5) * 2 pi / 36 - pi, in radians.

#include "pyramid.h"

namespace orvo::recognizer {

inline constexpr int kOrientationRadius = 9;

struct OrientationHistogram {
  double bins[36];
};

OrientationHistogram GradientHistogram(const PyramidLevel& level, int row, int col);
void SmoothHistogram(OrientationHistogram& histogram);
int PeakBin(const OrientationHistogram& histogram);

// The peak bin of the smoothed histogram around the keypoint.
int DominantOrientationBin(const PyramidLevel& level, int row, int col);

// Orientation of the centre of an orientation bin, as a keypoint stores it.
float OrientationOfBin(int bin);

}  // namespace orvo::recognizer
