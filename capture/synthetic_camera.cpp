#include "capture/synthetic_camera.h"

#include <algorithm>
#include <cstring>

namespace vidgrab {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kBackground{64, 64, 64};
constexpr Rgb kSquare{255, 0, 0};
constexpr Rgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                          {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

void fillRect(AVFrame& rgb, int x0, int y0, int width, int height, Rgb colour) {
  for (int y = y0; y < y0 + height; ++y) {
    uint8_t* row = rgb.data[0] + int64_t(y) * rgb.linesize[0];
    for (int x = x0; x < x0 + width; ++x) {
      row[3 * x] = colour.r;
      row[3 * x + 1] = colour.g;
      row[3 * x + 2] = colour.b;
    }
  }
}

// Position along one axis of an object bouncing between 0 and `range`.
int bounce(int64_t travel, int range) {
  if (range <= 0) return 0;
  const int64_t position = travel % (2 * int64_t(range));
  return int(position < range ? position : 2 * int64_t(range) - position);
}

}  // namespace

SyntheticCamera::SyntheticCamera(const SyntheticOptions& options, const OpenRequest& request,
                                 std::shared_ptr<CaptureClock> clock)
    : m_options(options), m_clock(std::move(clock)) {
  const FrameSize size = request.width > 0 && request.height > 0
                             ? nearestSize(options.sizes, request.width, request.height)
                             : options.sizes.front();
  const int fps = request.fps >= 1 && request.fps <= options.fps ? request.fps : options.fps;
  m_format.width = size.width;
  m_format.height = size.height;
  m_format.frameRate = AVRational{fps, 1};
  m_format.pixelFormat = options.format;
  m_format.live = options.realtime;
  m_rgb = allocateFrame(size.width, size.height, AV_PIX_FMT_RGB24);
}

int64_t SyntheticCamera::frameTimeUs(int64_t index) const {
  return index * 1000000 / m_format.frameRate.num;
}

void SyntheticCamera::renderRgb(int64_t index, AVFrame& rgb) const {
  const int width = m_format.width;
  const int height = m_format.height;
  if (m_options.pattern == SyntheticPattern::Bars) {
    for (int bar = 0; bar < 8; ++bar) {
      const int x0 = bar * width / 8;
      const int x1 = (bar + 1) * width / 8;
      fillRect(rgb, x0, 0, x1 - x0, height, kBars[bar]);
    }
    return;
  }
  fillRect(rgb, 0, 0, width, height, kBackground);
  const int side = std::max(2, std::min(width, height) / 4) & ~1;
  const int64_t travel = index * m_options.motion;
  const int x = bounce(travel, width - side) & ~1;
  const int y = bounce(travel / 2, height - side) & ~1;
  fillRect(rgb, x, y, std::min(side, width - x), std::min(side, height - y), kSquare);
}

bool SyntheticCamera::waitUntilDue(int64_t dueUs) {
  std::unique_lock lock(m_mutex);
  m_clock->waitUntil(lock, m_wake, dueUs, [this] { return m_interrupted; });
  return !m_interrupted;
}

ReadResult SyntheticCamera::read(SourceFrame& frame, std::string& error) {
  {
    std::lock_guard lock(m_mutex);
    if (m_interrupted) return ReadResult::Interrupted;
  }
  if (!m_rgb) {
    error = "out of memory";
    return ReadResult::Failed;
  }
  int64_t index = m_nextIndex;
  if (m_options.lostAfter >= 0 && m_delivered >= m_options.lostAfter) {
    error = "the synthetic camera was unplugged";
    return ReadResult::Failed;
  }
  if (m_options.stallAfter >= 0 && m_delivered >= m_options.stallAfter) {
    m_stalled = true;
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_interrupted; });
    return ReadResult::Interrupted;
  }

  if (m_options.realtime) {
    const int64_t now = m_clock->nowUs();
    if (m_startUs < 0) m_startUs = now;
    // Like a camera with one buffer: when the reader is late, frames it missed are gone.
    const int64_t elapsed = now - m_startUs;
    const int64_t latest = elapsed * m_format.frameRate.num / 1000000;
    index = std::max(index, latest);
    if (!waitUntilDue(m_startUs + frameTimeUs(index))) return ReadResult::Interrupted;
  }

  renderRgb(index, *m_rgb);
  FramePtr out = allocateFrame(m_format.width, m_format.height, m_format.pixelFormat);
  if (out) {
    const bool made = m_format.pixelFormat == AV_PIX_FMT_RGB24
                          ? av_frame_copy(out.get(), m_rgb.get()) >= 0
                          : m_converter.toFrame(*m_rgb, *out);
    if (!made) out.reset();
  }
  if (!out) {
    error = "cannot make a synthetic frame";
    return ReadResult::Failed;
  }
  frame.frame = std::move(out);
  frame.timeUs = frameTimeUs(index);
  m_nextIndex = index + 1;
  ++m_delivered;
  return ReadResult::Frame;
}

void SyntheticCamera::interrupt() {
  std::lock_guard lock(m_mutex);
  m_interrupted = true;
  m_wake.notify_all();
}

}  // namespace vidgrab
