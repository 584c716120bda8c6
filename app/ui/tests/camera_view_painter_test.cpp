#include "app/ui/camera_view_painter.h"

#include <gtest/gtest.h>

namespace orvo::app::ui {
namespace {

// A 160 x 120 grey frame in a 240 x 180 view: the picture fills the view, and a detection's cross
// at (80, 60) in frame pixels lands at (30 + 80 * 1.5, 20 + 60 * 1.5) = (150, 110).
TEST(CameraViewPainterTest, FrameStretchedAndCrossWhereTheMappingPutsIt) {
  CameraViewDrawing drawing;
  drawing.frame.Create(160, 120);
  for (int y = 0; y < 120; ++y) std::fill_n(drawing.frame.TopRow(y), 160 * 3, std::uint8_t{128});
  DrawCross(drawing.overlay, 80, 60, kOutlineColour);
  QImage canvas(300, 220, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    PaintCameraView(painter, Rect{30, 20, 240, 180}, drawing);
  }
  EXPECT_EQ(canvas.pixelColor(31, 21), QColor(128, 128, 128));    // inside, near the top left
  EXPECT_EQ(canvas.pixelColor(268, 198), QColor(128, 128, 128));  // inside, near the bottom right
  EXPECT_EQ(canvas.pixelColor(29, 20), QColor(Qt::black));        // outside the view
  EXPECT_EQ(canvas.pixelColor(271, 100), QColor(Qt::black));
  int blueNearCross = 0;
  for (int y = 108; y <= 112; ++y) {
    for (int x = 140; x <= 160; ++x) blueNearCross += canvas.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
  }
  EXPECT_GE(blueNearCross, 10);                                   // the horizontal stroke
  EXPECT_NE(canvas.pixelColor(100, 50), QColor(0, 0, 255));       // nowhere else
}

}  // namespace
}  // namespace orvo::app::ui
