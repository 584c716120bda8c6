/*
 * Works out how much of the battery gauge to paint and in which colour, and which points of the
 * title strip drag the window.
 */
#include "app/main_window/skin_geometry.h"

#include <cmath>

#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"

namespace orvo::app {
namespace {

bool OnControl(int id, int x, int y) {
  const ControlSpec* spec = FindControl(MainWindowLayout(), id);
  return spec != nullptr && spec->rect.Contains(x, y);
}

}  // namespace

std::optional<GaugeFill> BatteryGaugeFill(double level) {
  if (!(level > 0.0)) return std::nullopt;  // also a level that is not a number
  const double clamped = level > 1.0 ? 1.0 : level;
  const int rows = static_cast<int>(std::trunc(kGaugeRect.height * clamped));
  // Level 0.5 fills 15 of the 30 rows; 0.03 truncates 0.9 to 0, so nothing is drawn.
  if (rows <= 0) return std::nullopt;
  const std::uint32_t color = level >= 0.6 ? kGaugeFull : level >= 0.3 ? kGaugeHalf : kGaugeLow;
  return GaugeFill{Rect{kGaugeRect.x, kGaugeRect.Bottom() - rows, kGaugeRect.width, rows}, color};
}

HitArea TitleStripHitTest(int x, int y) {
  if (y >= kTitleStripHeight) return HitArea::Client;
  // Both buttons lie inside the strip, so they are ruled out before the rest counts as caption.
  if (OnControl(ids::kMinimize, x, y) || OnControl(ids::kClose, x, y)) return HitArea::Client;
  return HitArea::Caption;
}

}  // namespace orvo::app
