/*
 * Predicts where a poster's four corners fall in a picture and measures where a region of matching
 * pixels really has its corners, so that tests can compare the two. The prediction also sets the
 * search window for the measurement, and both keep one corner order, so index k means the same
 * corner in each. A separate conversion repacks a rendered picture for byte-wise comparison with
 * captured frames.
 */
#include "picture_analysis.h"

#include <algorithm>
#include <cmath>

namespace orvo::sim::world::testing {

std::optional<Corners> ProjectedCorners(const PinholeCamera& camera, const Pose& robot,
                                        const World& world, const Poster& poster) {
  const Wall& wall = world.walls[poster.wall];
  const double length = std::hypot(wall.to.x - wall.from.x, wall.to.y - wall.from.y);
  // Unit vector along the wall, whose ends must differ. With a wall from (200, 200) to (-200,
  // 200), a 40 wide poster at along 200 has its left edge at 220, which is x = -20.
  const double ux = (wall.to.x - wall.from.x) / length;
  const double uy = (wall.to.y - wall.from.y) / length;
  // Seen from the room, the poster's left edge is the one further along the wall.
  const double leftAlong = poster.along + poster.width / 2;
  const double rightAlong = poster.along - poster.width / 2;
  const double top = poster.bottom + poster.Height();
  const double points[4][2] = {
      {leftAlong, top}, {rightAlong, top}, {rightAlong, poster.bottom}, {leftAlong, poster.bottom}};
  Corners corners;
  for (int k = 0; k < 4; ++k) {
    const auto p = camera.Project(robot, wall.from.x + ux * points[k][0],
                                  wall.from.y + uy * points[k][0], points[k][1]);
    if (!p) return std::nullopt;
    corners[k] = *p;
  }
  return corners;
}

std::optional<Corners> RegionCorners(const RgbImage& picture, const Corners& around, int margin,
                                     const std::function<bool(const std::uint8_t*)>& inside) {
  double minX = around[0].x, maxX = minX, minY = around[0].y, maxY = minY;
  for (const Vec2& p : around) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // A window wholly outside the picture leaves an empty range, so the result is nothing.
  const int x0 = std::max(0, int(std::floor(minX)) - margin);
  const int x1 = std::min(picture.width - 1, int(std::ceil(maxX)) + margin);
  const int y0 = std::max(0, int(std::floor(minY)) - margin);
  const int y1 = std::min(picture.height - 1, int(std::ceil(maxY)) + margin);
  // Each corner is the region's pixel furthest out towards it along the diagonal.
  const int sx[4] = {-1, 1, 1, -1};
  const int sy[4] = {-1, -1, 1, 1};
  Corners corners;
  double best[4];
  bool any = false;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (!inside(picture.Pixel(x, y))) continue;
      for (int k = 0; k < 4; ++k) {
        const double cx = x + (sx[k] > 0 ? 1 : 0);
        const double cy = y + (sy[k] > 0 ? 1 : 0);
        const double reach = sx[k] * cx + sy[k] * cy;
        // The first matching pixel seeds all four entries of best, which is why any is set only
        // after this loop. On a tie the earlier pixel in scan order stays.
        if (!any || reach > best[k]) {
          best[k] = reach;
          corners[k] = {cx, cy};
        }
      }
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return corners;
}

std::vector<std::uint8_t> BottomUpBgr(const RgbImage& picture) {
  // Rounds up to a multiple of 4: 5 pixels take 15 bytes, stored as 16, the spare byte staying
  // zero.
  const int stride = (picture.width * 3 + 3) & ~3;
  std::vector<std::uint8_t> bgr(std::size_t(stride) * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = bgr.data() + std::size_t(picture.height - 1 - y) * stride;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.Pixel(x, y);
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
  return bgr;
}

}  // namespace orvo::sim::world::testing
