#pragma once
// Float-to-integer conversions that never meet undefined behaviour: NaN gives 0 and values out
// of range saturate.

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvo::recognizer {

// Truncation toward zero, saturated to int.
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

inline int FloorToInt(double v) { return TruncToInt(std::floor(v)); }

// Truncation toward zero, saturated to 16 bits.
inline std::int16_t TruncToInt16(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<std::int16_t>(v);
}

}  // namespace orvo::recognizer
