/*
 * Turns the line groups of detected keypoints into circles and draws them into a 24-bit image.
 * FeatureImage runs the whole path: it copies the picture, has FeatureCircles reduce the lines to
 * centres and radii, and passes both to DrawCircles. Every pixel goes through Plot, which does the
 * clipping, so circles may reach over the border.
 */
#include "app/object_dialogs/feature_view.h"

#include <cmath>

namespace orvo::app {
namespace {

constexpr std::size_t kLinesPerKeypoint = 5;

void Plot(CDib24Bitmap& image, int x, int y, unsigned char red, unsigned char green, unsigned char blue) {
  if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return;
  std::uint8_t* pixel = image.TopRow(y) + static_cast<std::size_t>(x) * 3;
  // The bytes of a pixel are stored blue first, the reverse of the parameter order.
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

}  // namespace

std::vector<FeatureCircle> FeatureCircles(const std::vector<FeatureLine>& lines) {
  std::vector<FeatureCircle> circles;
  // Adding to i instead of subtracting from size() keeps the unsigned arithmetic from wrapping on
  // a short list. With 12 lines, i takes 0 and 5, and the last two lines are ignored.
  for (std::size_t i = 0; i + kLinesPerKeypoint <= lines.size(); i += kLinesPerKeypoint) {
    const int x0 = lines[i].x0;
    const int y0 = lines[i].y0;
    const int x2 = lines[i + 1].x1;
    const int y2 = lines[i + 1].y1;
    const double dx = static_cast<double>(x2) - x0;
    const double dy = static_cast<double>(y2) - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Corners (10, 20) and (16, 28) give a length of 10, hence centre (13, 24) and radius
    // floor(5.5) = 5. Coinciding corners give radius 0.
    circles.push_back({x0 + (x2 - x0) / 2, y0 + (y2 - y0) / 2, static_cast<int>(std::floor((length + 1) * 0.5))});
  }
  return circles;
}

void DrawCircles(CDib24Bitmap& image, const std::vector<FeatureCircle>& circles, unsigned char red,
                 unsigned char green, unsigned char blue) {
  for (const FeatureCircle& c : circles) {
    if (c.radius <= 0) {
      Plot(image, c.cx, c.cy, red, green, blue);
      continue;
    }
    // Midpoint circle: the eight octants from (r, 0).
    int x = c.radius;
    int y = 0;
    // The sign of error tells whether x stays or steps inward. For radius 3 it starts at -2, and
    // the loop visits (3, 0), (3, 1) and (2, 2), then ends because y has passed x.
    int error = 1 - c.radius;
    while (x >= y) {
      const int points[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
      for (const auto& p : points) Plot(image, c.cx + p[0], c.cy + p[1], red, green, blue);
      ++y;
      if (error < 0) {
        error += 2 * y + 1;
      } else {
        --x;
        error += 2 * (y - x) + 1;
      }
    }
  }
}

CDib24Bitmap FeatureImage(const CDib24Bitmap& image, const CFeatureList& features) {
  CDib24Bitmap copy;
  copy.Copy(image);
  DrawCircles(copy, FeatureCircles(features.Lines()), 255, 0, 255);
  return copy;
}

}  // namespace orvo::app
