#pragma once
// Frames of one size and pixel format whose pixel buffers are recycled: a frame's buffer goes
// back to the pool when the last reference to it is dropped (on any thread) and is handed out
// again, already paged in, instead of a fresh allocation per picture. The pool may be destroyed
// while frames from it are still in use; their buffers are freed when those frames go.

#include "capture/ffmpeg_handles.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace vidgrab {

class FramePool {
 public:
  FramePool() = default;
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  // A frame of this size and format with a buffer from the pool (the pool is made again when
  // the geometry changes); null when FFmpeg cannot allocate one. The pixels are whatever the
  // buffer held last. One thread asks for frames at a time.
  FramePtr get(int width, int height, AVPixelFormat format);

 private:
  void reset();

  AVBufferPool* m_pool = nullptr;
  int m_width = 0;
  int m_height = 0;
  AVPixelFormat m_format = AV_PIX_FMT_NONE;
  int m_bytes = 0;
};

}  // namespace vidgrab
