/*
 * Draws numbered test pictures and delivers them as a camera would. read() picks the next frame
 * index, waits for its due time when running in real time, renders the picture from the index
 * alone, and converts it if the format cannot be drawn directly. The index also gives the
 * timestamp, so skipped frames leave gaps in time. The interrupted flag and the condition variable
 * under m_mutex let another thread end both the timed wait and a stall.
 */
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

// `picture` is RGB24 or BGR24.
void fillRect(AVFrame& picture, int x0, int y0, int width, int height, Rgb colour) {
  const bool bgr = picture.format == AV_PIX_FMT_BGR24;
  const uint8_t first = bgr ? colour.b : colour.r;
  const uint8_t last = bgr ? colour.r : colour.b;
  for (int y = y0; y < y0 + height; ++y) {
    uint8_t* row = picture.data[0] + int64_t(y) * picture.linesize[0];
    for (int x = x0; x < x0 + width; ++x) {
      row[3 * x] = first;
      row[3 * x + 1] = colour.g;
      row[3 * x + 2] = last;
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
  // A rate outside 1 to the configured one is replaced, not clamped: with 30 configured, 15 stays
  // 15, while 0 and 60 give 30.
  const int fps = request.fps >= 1 && request.fps <= options.fps ? request.fps : options.fps;
  m_format.width = size.width;
  m_format.height = size.height;
  m_format.frameRate = AVRational{fps, 1};
  m_format.pixelFormat = options.format;
  m_format.live = options.realtime;
  // RGB24 and BGR24 pictures are drawn straight into the frame handed over; other formats are
  // drawn in RGB24 and converted.
  m_direct = options.format == AV_PIX_FMT_RGB24 || options.format == AV_PIX_FMT_BGR24;
  if (!m_direct) m_rgb = allocateFrame(size.width, size.height, AV_PIX_FMT_RGB24);
}

int64_t SyntheticCamera::frameTimeUs(int64_t index) const {
  // Computed from the index, so rounding does not add up: at 30 fps, frame 1 is at 33333 and frame
  // 3 at 100000.
  return index * 1000000 / m_format.frameRate.num;
}

void SyntheticCamera::render(int64_t index, AVFrame& picture) const {
  const int width = m_format.width;
  const int height = m_format.height;
  if (m_options.pattern == SyntheticPattern::Bars) {
    for (int bar = 0; bar < 8; ++bar) {
      // Scaling before dividing spreads the remainder: at width 100 the first bars are 12 and 13
      // wide, and the last ends at 100.
      const int x0 = bar * width / 8;
      const int x1 = (bar + 1) * width / 8;
      fillRect(picture, x0, 0, x1 - x0, height, kBars[bar]);
    }
    return;
  }
  fillRect(picture, 0, 0, width, height, kBackground);
  // Even sides and positions keep the square's edges on chroma block boundaries in subsampled
  // formats. At 640x480 the side is 120.
  const int side = std::max(2, std::min(width, height) / 4) & ~1;
  const int64_t travel = index * m_options.motion;
  const int x = bounce(travel, width - side) & ~1;
  const int y = bounce(travel / 2, height - side) & ~1;
  // The side is at least 2, so a picture one pixel wide or high needs this clamp.
  fillRect(picture, x, y, std::min(side, width - x), std::min(side, height - y), kSquare);
}

bool SyntheticCamera::waitUntilDue(int64_t dueUs) {
  std::unique_lock lock(m_mutex);
  m_clock->waitUntil(lock, m_wake, dueUs, [this] { return m_interrupted; });
  // The wait can end by time or by interruption; the flag tells which.
  return !m_interrupted;
}

ReadResult SyntheticCamera::read(SourceFrame& frame, std::string& error) {
  {
    std::lock_guard lock(m_mutex);
    if (m_interrupted) return ReadResult::Interrupted;
  }
  if (!m_direct && !m_rgb) {
    error = "out of memory";
    return ReadResult::Failed;
  }
  int64_t index = m_nextIndex;
  // Counts delivered frames, not skipped ones: 20 allows twenty reads, 0 none. If both limits are
  // reached, loss wins over the stall.
  if (m_options.lostAfter >= 0 && m_delivered >= m_options.lostAfter) {
    error = "the synthetic camera was unplugged";
    return ReadResult::Failed;
  }
  if (m_options.stallAfter >= 0 && m_delivered >= m_options.stallAfter) {
    // Published before blocking, so stalled() is already true while this thread sleeps until
    // interrupt().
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
    // At 30 fps, 100000 us after the start gives 3; if frame 1 was next, 1 and 2 are dropped. An
    // early reader keeps its own index and waits.
    index = std::max(index, latest);
    if (!waitUntilDue(m_startUs + frameTimeUs(index))) return ReadResult::Interrupted;
  }

  // Buffers come back to the pool once the reader's receiver drops the frame.
  FramePtr out = m_frames.get(m_format.width, m_format.height, m_format.pixelFormat);
  if (out && m_direct) {
    render(index, *out);
  } else if (out) {
    render(index, *m_rgb);
    if (!m_converter.toFrame(*m_rgb, *out)) out.reset();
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
