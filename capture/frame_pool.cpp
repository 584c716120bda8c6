#include "capture/frame_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vidgrab {
namespace {

// Rows start at multiples of 64 bytes, as av_frame_get_buffer lays them out for SIMD code.
constexpr int kAlign = 64;

}  // namespace

FramePool::~FramePool() { reset(); }

void FramePool::reset() {
  av_buffer_pool_uninit(&m_pool);
  m_bytes = 0;
}

FramePtr FramePool::get(int width, int height, AVPixelFormat format) {
  if (!m_pool || width != m_width || height != m_height || format != m_format) {
    reset();
    const int bytes = av_image_get_buffer_size(format, width, height, kAlign);
    if (bytes < 0) return nullptr;
    // Room to move the first row to an aligned address, and for SIMD reads past the end.
    m_bytes = bytes + kAlign + AV_INPUT_BUFFER_PADDING_SIZE;
    m_pool = av_buffer_pool_init(size_t(m_bytes), av_buffer_alloc);
    if (!m_pool) return nullptr;
    m_width = width;
    m_height = height;
    m_format = format;
  }
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->buf[0] = av_buffer_pool_get(m_pool);
  if (!frame->buf[0]) return nullptr;
  frame->width = width;
  frame->height = height;
  frame->format = format;
  auto* start = reinterpret_cast<uint8_t*>(
      (reinterpret_cast<uintptr_t>(frame->buf[0]->data) + kAlign - 1) & ~uintptr_t(kAlign - 1));
  if (av_image_fill_arrays(frame->data, frame->linesize, start, format, width, height, kAlign) < 0) {
    return nullptr;
  }
  return frame;
}

}  // namespace vidgrab
