#pragma once
// The scale pyramid of keypoint extraction.
//
// Levels step by a factor of 1.5: level i's pixel spacing is 1.5^i pixels of the input. Each
// level holds three images: B1 (the level's input), B2 (B1 blurred once more) and D = B1 - B2,
// the difference of the two blurs in which extrema are found. Level 0's B1 is the blurred input;
// level i+1's B1 is B2 of level i resampled by 2/3. Building stops when a B1 has 10 rows or
// columns or fewer, or after 20 levels. On every level but level 0, once the next level has been
// resampled, B1 and B2 are overwritten with gradient magnitudes and orientation bins
// (gradients.h), which orientation and descriptor use.

#include "orvolib.h"

namespace orvo::recognizer {

inline constexpr int kMaxLevels = 20;
inline constexpr int kMinLevelSize = 10;

struct PyramidLevel {
  RecognizerImage* magnitude;    // B1: gradient magnitudes (level 0: blurred image)
  RecognizerImage* orientation;  // B2: orientation bins 0..35 (level 0: blurred twice)
  RecognizerImage* dog;          // D: B1 - B2 before the gradients were taken
};

struct Pyramid {
  int levelCount = 0;
  PyramidLevel levels[kMaxLevels];
};

// Builds the pyramid of `input` with working images in `pool`. `input` is left unchanged.
Pyramid BuildPyramid(const RecognizerImage& input, bool vectorPath, int pool);

}  // namespace orvo::recognizer
