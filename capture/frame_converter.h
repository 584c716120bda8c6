#pragma once
// Pixel format conversion with swscale: camera frames to the library's bottom-up BGR frames, and
// to the pixel format an encoder takes. One converter serves one thread.

#include "capture/ffmpeg_handles.h"
#include "capture/frame_layout.h"

#include <cstdint>

namespace vidgrab {

class FrameConverter {
 public:
  // Writes `source` into `destination` as bottom-up BGR rows laid out as `layout`, whose width
  // and height must be the frame's. Padding bytes are set to 0. With `mirror` each row is
  // reversed left-right. Returns false when swscale cannot convert the frame.
  bool toBottomUpBgr(const AVFrame& source, uint8_t* destination, const FrameLayout& layout,
                     bool mirror);

  // Converts `source` into `destination`, a frame with its own buffer of the same size and the
  // pixel format the caller chose.
  bool toFrame(const AVFrame& source, AVFrame& destination);

 private:
  SwsContext* contextFor(const AVFrame& source, int width, int height, AVPixelFormat target);

  SwsContextPtr m_context;
  FramePtr m_bgr;  // top-down BGR frame between swscale and the caller's rows
};

}  // namespace vidgrab
