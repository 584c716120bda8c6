#pragma once
// The preview: each frame, converted to bottom-up BGR, goes to the caller's callback with the
// rectangle the caller last asked for.

#include "capture/frame_converter.h"
#include "capture/video_capture.h"

#include <mutex>
#include <vector>

namespace vidgrab {

class PreviewTarget {
 public:
  // A null or callback-less `preview` gives a target that shows nothing.
  PreviewTarget(const CapturePreview* preview, int left, int top, int width, int height);

  void move(int left, int top, int width, int height);

  // Converts and hands over one frame (streaming thread).
  void show(const AVFrame& frame, bool mirror);

 private:
  CapturePreview m_preview{nullptr, nullptr};
  std::mutex m_mutex;  // guards the rectangle
  int m_left, m_top, m_width, m_height;
  FrameConverter m_converter;
  std::vector<uint8_t> m_bits;
};

}  // namespace vidgrab
