/*
 * Scales and converts frames through one cached swscale context. toFrame() is the plain
 * conversion; toBottomUpBgr() runs it into a reusable top-down BGR frame, then copies row by row
 * into the caller's buffer, flipping, padding and optionally mirroring. Both change shared
 * members, so concurrent calls on one converter would race.
 */
#include "capture/frame_converter.h"

#include <algorithm>
#include <cstring>

namespace vidgrab {

SwsContext* FrameConverter::contextFor(const AVFrame& source, int width, int height,
                                       AVPixelFormat target) {
  // sws_getCachedContext() either returns the context it is given or frees it, so m_context must
  // let go first or it would free that context as well.
  SwsContext* context = sws_getCachedContext(
      m_context.release(), source.width, source.height, AVPixelFormat(source.format), width,
      height, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
  m_context.reset(context);
  return context;
}

bool FrameConverter::toFrame(const AVFrame& source, AVFrame& destination) {
  SwsContext* context =
      contextFor(source, destination.width, destination.height, AVPixelFormat(destination.format));
  if (!context) return false;
  const int rows = sws_scale(context, source.data, source.linesize, 0, source.height,
                             destination.data, destination.linesize);
  return rows == destination.height;
}

bool FrameConverter::toBottomUpBgr(const AVFrame& source, uint8_t* destination,
                                   const FrameLayout& layout, bool mirror) {
  if (source.width != layout.width || source.height != layout.height) return false;
  if (!m_bgr || m_bgr->width != layout.width || m_bgr->height != layout.height) {
    m_bgr = allocateFrame(layout.width, layout.height, AV_PIX_FMT_BGR24);
    if (!m_bgr) return false;
  }
  if (!toFrame(source, *m_bgr)) return false;

  // Row r of the picture (counted from the top) goes to row height-1-r of the buffer.
  const int rowBytes = layout.width * 3;
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* in = m_bgr->data[0] + int64_t(r) * m_bgr->linesize[0];
    uint8_t* out = destination + int64_t(layout.height - 1 - r) * layout.stride;
    if (mirror) {
      for (int x = 0; x < layout.width; ++x) {
        // Whole pixels move, so the byte order inside each one survives the reversal.
        std::memcpy(out + 3 * x, in + 3 * (layout.width - 1 - x), 3);
      }
    } else {
      std::memcpy(out, in, rowBytes);
    }
    // A width of 5 gives 15 pixel bytes in a padded stride of 16, so one byte is cleared; packed
    // rows have none.
    std::fill(out + rowBytes, out + layout.stride, uint8_t{0});
  }
  return true;
}

}  // namespace vidgrab
