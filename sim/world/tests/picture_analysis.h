#pragma once
// Test helpers: where a poster shows in a rendered picture, and what the pinhole model predicts.

#include <array>
#include <functional>
#include <optional>

#include "sim/world/camera_model.h"
#include "sim/world/texture.h"
#include "sim/world/world_model.h"

namespace orvo::sim::world::testing {

// Corners in picture coordinates: top-left, top-right, bottom-right, bottom-left.
using Corners = std::array<Vec2, 4>;

// The poster's corners as the camera projects them from `robot`.
std::optional<Corners> ProjectedCorners(const PinholeCamera& camera, const Pose& robot,
                                        const World& world, const Poster& poster);

// The corners of the region of pixels for which `inside` holds: for each corner the outer
// corner of the pixel reaching furthest towards it along the diagonal (a pixel spans one unit,
// so a region from column 3 to 7 has its left edge at 3 and its right edge at 8). Only pixels
// within `margin` of the bounding box of `around` count. Nothing when no pixel holds.
std::optional<Corners> RegionCorners(const RgbImage& picture, const Corners& around, int margin,
                                     const std::function<bool(const std::uint8_t*)>& inside);

// The picture as 24-bit BGR rows, bottom row first, each padded to a multiple of 4 bytes.
std::vector<std::uint8_t> BottomUpBgr(const RgbImage& picture);

}  // namespace orvo::sim::world::testing
