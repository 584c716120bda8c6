#pragma once
// Angle constants of the engine. Its angles use pi rounded to 3.1415927 throughout (orientation
// bins, descriptor angles, pose bins), so these values are part of the keypoints it produces and
// of the library files it writes.

namespace orvo::recognizer {

inline constexpr double kPi = 3.1415927;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr int kOrientationBins = 36;
inline constexpr double kOrientationBinWidth = 0.17453292777777776;  // 2 kPi / 36

inline constexpr int kDescriptorLength = 128;

}  // namespace orvo::recognizer
