#pragma once
// Training: adding one object image to the library.
//
// The image is cropped to its textured part (in place), its keypoints are extracted into the
// library pool, and it is matched against the library in training mode. When the best match is
// close (residual <= 0.04 * pose scale * model size) the image becomes a further view of that
// model: its keypoints are mapped into the model's frame. Otherwise it becomes a new model. Its
// keypoints that paired with library keypoints join their view lists; then they join the library
// and the tree is rebuilt.

#include <optional>

#include "orvolib.h"

namespace orvo::recognizer {

inline constexpr int kTextureThreshold = 3277;  // gradient above 3276.7: 0.1 of full scale

// The part of the original image a crop kept.
struct CropBox {
  int firstRow;
  int firstCol;
  int rows;
  int cols;
};

// Crops the image in place to its textured part; nullopt (image unchanged) when it has none.
//   a. shrink by 3 (block means, rounded), b. gradient magnitude of the small image,
//   c. the margins without a gradient above 0.1 of full scale on each side,
//   d. none left: no texture,
//   e. keep the textured block (margins scaled back by 3, with a little slack), move it to the
//      top-left corner, fill the rest with mid grey and shrink rows and cols to it.
std::optional<CropBox> CropToTexture(RecognizerImage& image);

// Trains one image; returns the best match against the library as it was before (with the other
// close candidates behind it), or null. Throws std::bad_alloc when a pool cannot grow.
RecognizerMatch* TrainImage(RecognizerImage& image, bool doubling);

}  // namespace orvo::recognizer
