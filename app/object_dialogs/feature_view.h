#pragma once
// The feature view of an object: a copy of its image with one magenta circle per keypoint. The
// features come as groups of five lines (the four sides of the keypoint's square and its
// orientation tick); the first line's start and the second line's end are opposite corners.

#include <vector>

#include "app/images/dib24_bitmap.h"
#include "app/objects/feature_list.h"

namespace orvo::app {

struct FeatureCircle {
  int cx = 0;
  int cy = 0;
  int radius = 0;
  bool operator==(const FeatureCircle&) const = default;
};

// One circle per whole group of five lines; a last, partial group is left out. Centre = P0 +
// (P2 - P0) / 2 (halves truncated toward zero), radius = floor((|P2 - P0| + 1) * 0.5).
std::vector<FeatureCircle> FeatureCircles(const std::vector<FeatureLine>& lines);

// Draws the circles on `image` with a 1-pixel pen of the colour (B, G, R bytes); the parts
// outside the image are left out.
void DrawCircles(CDib24Bitmap& image, const std::vector<FeatureCircle>& circles, unsigned char red,
                 unsigned char green, unsigned char blue);

// A copy of `image` with the features' circles in magenta (255, 0, 255).
CDib24Bitmap FeatureImage(const CDib24Bitmap& image, const CFeatureList& features);

}  // namespace orvo::app
