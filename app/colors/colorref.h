#pragma once
// Colours as the program stores them: 0x00BBGGRR, with two special values. The views convert to
// their own form only where they draw.

#include <cstdint>

namespace orvo::app {

using COLORREF = std::uint32_t;

inline constexpr COLORREF kColorNone = 0xFFFFFFFFu;        // -1: no colour chosen
inline constexpr COLORREF kColorFromCamera = 0x80000000u;    // pick the colour from the camera

constexpr COLORREF ColorRefOf(int r, int g, int b) {
  return static_cast<COLORREF>(r & 0xFF) | (static_cast<COLORREF>(g & 0xFF) << 8) |
         (static_cast<COLORREF>(b & 0xFF) << 16);
}
constexpr int ColorRed(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// 0xRRGGBB for a colour; -1 for no colour or the camera.
constexpr int ToRgbValue(COLORREF c) {
  if (c == kColorNone || c == kColorFromCamera) return -1;
  return (ColorRed(c) << 16) | (ColorGreen(c) << 8) | ColorBlue(c);
}

}  // namespace orvo::app
