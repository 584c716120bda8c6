/*
 * Draws one camera frame and its overlay marks onto a painter. The image goes down first; the
 * painter's coordinate system is then changed so that the overlay can be drawn in frame pixels.
 * The painter's clip, hints and transform are saved at the start and put back at the end, so the
 * caller's later drawing is unaffected.
 */
#include "app/ui/camera_view_painter.h"

#include <algorithm>

#include "app/ui/object_thumbnails.h"

namespace orvo::app::ui {

void PaintCameraView(QPainter& painter, const Rect& target, const CameraViewDrawing& drawing) {
  if (drawing.frame.IsEmpty() || target.Empty()) return;
  const QRect area(target.x, target.y, target.width, target.height);
  painter.save();
  painter.setClipRect(area);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(area, ToQImage(drawing.frame));
  if (!drawing.overlay.empty()) {
    // The offset comes before the scale so that it stays in target units: with a frame 320 wide in
    // a target 640 wide, frame x 10 lands at target.x + 20.
    painter.translate(target.x, target.y);
    painter.scale(static_cast<double>(target.width) / drawing.frame.Width(),
                  static_cast<double>(target.height) / drawing.frame.Height());
    painter.setBrush(Qt::NoBrush);
    for (const ViewPrimitive& p : drawing.overlay) {
      // Red sits in the low byte and blue in the third, so 0x0000FF is pure red.
      QPen pen(QColor(static_cast<int>(p.colour & 0xFF), static_cast<int>((p.colour >> 8) & 0xFF),
                      static_cast<int>((p.colour >> 16) & 0xFF)));
      pen.setCosmetic(true);  // one pixel wide whatever the stretch
      pen.setWidth(1);
      painter.setPen(pen);
      if (p.kind == ViewPrimitive::Kind::Line) {
        painter.drawLine(p.x0, p.y0, p.x1, p.y1);
      } else {
        // The two corners may come in either order, while QRect needs the top left one first.
        painter.drawRect(QRect(QPoint(std::min(p.x0, p.x1), std::min(p.y0, p.y1)),
                               QPoint(std::max(p.x0, p.x1), std::max(p.y0, p.y1))));
      }
    }
  }
  painter.restore();
}

}  // namespace orvo::app::ui
