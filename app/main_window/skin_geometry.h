#pragma once
// The fixed geometry and colours of the main window's skin that the window paints over the
// background picture: the title, the behaviour tab strip, the battery gauge and charge icon,
// the two camera views, and the rule for the title strip's dragging. Colours are 0xRRGGBB.

#include <cstdint>
#include <optional>

#include "app/dialog/dialog_table.h"

namespace orvo::app {

// Converts a colour given as the classic 0x00BBGGRR colour reference.
constexpr std::uint32_t FromColorRef(std::uint32_t colorRef) {
  return ((colorRef & 0xff) << 16) | (colorRef & 0xff00) | ((colorRef >> 16) & 0xff);
}

inline constexpr Rect kTitleRect = Rect::FromCorners(10, 0, 980, 19);
inline constexpr int kTitleStripHeight = 19;  // rows 0 to 18 drag the window

inline constexpr Rect kTabStripRect = Rect::FromCorners(260, 18, 954, 50);
inline constexpr int kTabCount = 8;
// Tab i (0 to 7): (270 + 85 i, 27)-(354 + 85 i, 46).
constexpr Rect TabRect(int i) { return Rect::FromCorners(270 + 85 * i, 27, 354 + 85 * i, 46); }

inline constexpr std::uint32_t kTabBackground = FromColorRef(0xefefef);
inline constexpr std::uint32_t kTabTextUsed = FromColorRef(0x796865);    // selected or changed
inline constexpr std::uint32_t kTabTextUnused = FromColorRef(0xafafaf);  // a default behaviour

inline constexpr Rect kGaugeRect = Rect::FromCorners(83, 680, 91, 710);
inline constexpr Rect kChargeIconRect = Rect::FromCorners(100, 679, 127, 702);
inline constexpr std::uint32_t kGaugeFull = FromColorRef(0x00cc33);  // level 0.6 and above
inline constexpr std::uint32_t kGaugeHalf = FromColorRef(0x00ccff);  // 0.3 and above
inline constexpr std::uint32_t kGaugeLow = FromColorRef(0x0066ff);   // below 0.3

inline constexpr Rect kVisionView = Rect::FromCorners(11, 114, 251, 294);
inline constexpr Rect kObstacleView = Rect::FromCorners(11, 433, 251, 613);

// The skin pixel whose colour is the background brush of the skinned check boxes.
inline constexpr int kBackgroundPixelX = 276;
inline constexpr int kBackgroundPixelY = 114;

inline constexpr std::uint32_t kFocusFrameColor = 0x000000;
inline constexpr std::uint32_t kDisabledHatchColor = FromColorRef(0x808080);

// The filled bottom part of the gauge for a level from 0 to 1: trunc(height x level) rows,
// with the colour of the level's band; nullopt when nothing is filled.
struct GaugeFill {
  Rect area;
  std::uint32_t color = 0;
};
std::optional<GaugeFill> BatteryGaugeFill(double level);

// Where a point of the client area lies for the mouse: on the title strip it drags the window,
// except over the minimise and close buttons.
enum class HitArea { Client, Caption };
HitArea TitleStripHitTest(int x, int y);

}  // namespace orvo::app
