/*
 * Turns detection events into lines and rectangles for a view to draw. DetectionOverlay walks the
 * events in order and DrawDetectionEvent appends the shapes that the Sight settings allow, so
 * nothing is kept between calls.
 */
#include "app/camera/camera_view.h"

namespace orvo::app {

void DrawCross(std::vector<ViewPrimitive>& out, int x, int y, std::uint32_t colour) {
  out.push_back({ViewPrimitive::Kind::Line, x - 5, y, x + 5, y, colour});
  out.push_back({ViewPrimitive::Kind::Line, x, y - 5, x, y + 5, colour});
}

void DrawDetectionEvent(std::vector<ViewPrimitive>& out, const DetectionEvent& event, const SightSettings& sight) {
  if (event.Type() == kDetectObject && sight.displayMatches != 0) {
    // Starting from corner 3 makes the first line the closing side (3 to 0), so four lines
    // complete the outline.
    int fromCorner = 3;
    for (int corner : {0, 1, 2, 3}) {
      out.push_back({ViewPrimitive::Kind::Line, event.CornerX(fromCorner), event.CornerY(fromCorner),
                     event.CornerX(corner), event.CornerY(corner), kOutlineColour});
      fromCorner = corner;
    }
    const int x0 = event.CornerX(0), y0 = event.CornerY(0);
    // Corners 0 and 2 are opposite, so this is the middle of the diagonal. The division drops the
    // fraction: x from 10 to 15 gives 12.
    DrawCross(out, x0 + (event.CornerX(2) - x0) / 2, y0 + (event.CornerY(2) - y0) / 2, kOutlineColour);
  } else if (event.Type() == kDetectColor && sight.colorDisplayMatches != 0) {
    const vision::ColorBlob blob = event.Blob();
    out.push_back({ViewPrimitive::Kind::Rectangle, blob.x1, blob.y1, blob.x2, blob.y2, kColorBoxColour});
    DrawCross(out, blob.cx, blob.cy, kColorBoxColour);
  }
}

std::vector<ViewPrimitive> DetectionOverlay(std::span<const DetectionEvent> events, const SightSettings& sight) {
  std::vector<ViewPrimitive> out;
  if (sight.displayMatches == 0 && sight.colorDisplayMatches == 0) return out;
  for (const DetectionEvent& event : events) DrawDetectionEvent(out, event, sight);
  return out;
}

}  // namespace orvo::app
