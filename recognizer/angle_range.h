#pragma once
// Angles brought into one turn in a fixed number of steps. An angle within two turns of the
// range takes the same one or two additions or subtractions of 2 pi that keypoints and votes
// have always been computed with, so their bits do not change; an angle farther out is first
// reduced exactly with std::remainder, so no angle, however large, costs more than that.

#include <cmath>

#include "engine_constants.h"

namespace orvo::recognizer {

// Whether an angle of exactly 2 pi stays 2 pi or becomes 0.
enum class TurnEnd { Open, Closed };  // [0, 2 pi) or [0, 2 pi]

// The angle in [0, 2 pi) or [0, 2 pi]; 0 for NaN and infinities.
inline double IntoOneTurn(double a, TurnEnd end) {
  if (!std::isfinite(a)) return 0.0;
  if (std::fabs(a) >= 2.0 * kTwoPi) a = std::remainder(a, kTwoPi);  // now within [-pi, pi]
  for (int step = 0; step < 2 && a < 0.0; ++step) a += kTwoPi;
  for (int step = 0; step < 2 && (end == TurnEnd::Open ? a >= kTwoPi : a > kTwoPi); ++step) {
    a -= kTwoPi;
  }
  return a;
}

}  // namespace orvo::recognizer
