/*
 * Draws a one-pixel dotted outline, saving and restoring the painter's state so the caller's pen,
 * brush and hints survive.
 */
#include "app/ui/focus_frame.h"

#include "app/main_window/skin_geometry.h"

namespace orvo::app::ui {

void DrawFocusFrame(QPainter& painter, const QRect& area) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen dotted(QColor::fromRgb(kFocusFrameColor));
  dotted.setCosmetic(true);
  dotted.setDashPattern({1.0, 1.0});
  painter.setPen(dotted);
  painter.setBrush(Qt::NoBrush);
  // An unfilled one-pixel outline covers one pixel more than the rectangle's size, so both
  // dimensions shrink by one.
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace orvo::app::ui
