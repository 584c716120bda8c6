#pragma once
// The grey image the recognition engine works on, made from a 24-bit image: engine row r is
// image row r counted from the top, each pixel 38 R + 75 G + 15 B (grey scaled by 128).

#include "app/images/dib24_bitmap.h"
#include "orvolib.h"

namespace orvo::app {

// Fills `target` (created by the engine at the image's size) from `image`.
void FillEngineImage(const CDib24Bitmap& image, RecognizerImage& target);

}  // namespace orvo::app
