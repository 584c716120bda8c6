#pragma once
// CDib16Bitmap, the uncompressed camera view sent to a controlling PC: 16 bits per pixel in the
// 5-5-5 layout (top bit unused, then 5 bits each of red, green and blue), rows bottom-up, each
// row width rounded up to an even number of pixels. The pixel memory is owned (dib_buffer.h).

#include "app/images/dib_buffer.h"

namespace orvo::app {

class CDib16Bitmap final : public DibBuffer {
 public:
  CDib16Bitmap() : DibBuffer(16) {}
  CDib16Bitmap(int width, int height) : DibBuffer(16) { Create(width, height); }
  void Copy(const CDib16Bitmap& source) { *this = source; }
};

}  // namespace orvo::app
