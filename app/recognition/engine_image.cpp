/*
 * Converts a bitmap to engine grey over the area both share, leaving other target pixels
 * untouched.
 */
#include "app/recognition/engine_image.h"

#include <algorithm>

namespace orvo::app {

void FillEngineImage(const CDib24Bitmap& image, RecognizerImage& target) {
  const int rows = std::min(target.rows, image.Height());
  const int cols = std::min(target.cols, image.Width());
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* bgr = image.TopRow(r);
    std::int16_t* out = target.pixels[r];
    for (int c = 0; c < cols; ++c, bgr += 3) {
      // White gives 128 * 255 = 32640, within int16_t's 32767.
      out[c] = static_cast<std::int16_t>(38 * bgr[2] + 75 * bgr[1] + 15 * bgr[0]);
    }
  }
}

}  // namespace orvo::app
