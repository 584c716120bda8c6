/*
 * Each shown frame is converted into m_bits, then passed to the callback with a copy of the
 * rectangle, which move() may change from another thread.
 */
#include "capture/preview_target.h"

namespace vidgrab {

PreviewTarget::PreviewTarget(const CapturePreview* preview, int left, int top, int width,
                             int height)
    : m_left(left), m_top(top), m_width(width), m_height(height) {
  if (preview && preview->callback) m_preview = *preview;
}

void PreviewTarget::move(int left, int top, int width, int height) {
  std::lock_guard lock(m_mutex);
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
}

void PreviewTarget::show(const AVFrame& frame, bool mirror) {
  if (!m_preview.callback) return;
  const FrameLayout layout = paddedLayout(frame.width, frame.height);
  m_bits.resize(size_t(layout.bytes()));
  if (!m_converter.toBottomUpBgr(frame, m_bits.data(), layout, mirror)) return;
  CapturePreviewFrame view{m_bits.data(), layout.width, layout.height, layout.stride, 0, 0, 0, 0};
  {
    // The lock ends before the callback runs, so a callback that calls move() does not deadlock.
    std::lock_guard lock(m_mutex);
    view.left = m_left;
    view.top = m_top;
    // A zero width or height selects the frame's own size: 0 x 200 on a 640 x 480 frame gives 640
    // x 480.
    const bool whole = m_width == 0 || m_height == 0;
    view.previewWidth = whole ? layout.width : m_width;
    view.previewHeight = whole ? layout.height : m_height;
  }
  m_preview.callback(m_preview.user, &view);
}

}  // namespace vidgrab
