#pragma once
// Keypoint extraction: one engine image in, a list of keypoints with descriptors out.
//
// The input is doubled (optionally), a pyramid stepping by 1.5 is built (pyramid.h), extrema of
// its difference images on levels 1 .. L-3 are kept (extrema.h) in level, row, column order, and
// each gets a position, scale, orientation (orientation.h) and descriptor (descriptor.h).

#include "orvolib.h"

namespace orvo::recognizer {

// Extracts the keypoints of `input` (which is not changed). Working images go to POOL_IMAGE,
// keypoints and their descriptors to `featurePool`. Each keypoint heads its own view list. The
// result is also the engine's list of the last processed image; it is in reverse order of
// discovery and lives as long as `featurePool`. Throws std::bad_alloc when a pool cannot grow.
RecognizerFeature* ExtractKeypoints(const RecognizerImage& input, bool doubling, int featurePool);

}  // namespace orvo::recognizer
