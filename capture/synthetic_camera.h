#pragma once
// The synthetic camera: test patterns at a settable list of sizes and frame rate, optionally
// stalling or failing after a number of frames. It goes through the same reading, conversion,
// hand-over and recording code as a real camera.

#include "capture/capture_clock.h"
#include "capture/frame_converter.h"
#include "capture/frame_pool.h"
#include "capture/frame_source.h"
#include "capture/synthetic_options.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vidgrab {

class SyntheticCamera final : public FrameSource {
 public:
  // The size is the offered one nearest to the request (the first offered size for 0 x 0); the
  // rate is the requested one when it lies between 1 and the configured rate.
  SyntheticCamera(const SyntheticOptions& options, const OpenRequest& request,
                  std::shared_ptr<CaptureClock> clock);

  const SourceFormat& format() const override { return m_format; }
  ReadResult read(SourceFrame& frame, std::string& error) override;
  void interrupt() override;

  // True once the camera has stopped delivering because of its `stall` setting.
  bool stalled() const { return m_stalled.load(); }

  // What frame `index` shows, top row first, drawn into `picture`: an RGB24 or BGR24 frame of
  // the camera's size.
  void render(int64_t index, AVFrame& picture) const;

 private:
  int64_t frameTimeUs(int64_t index) const;
  bool waitUntilDue(int64_t dueUs);  // false when interrupted

  SyntheticOptions m_options;
  SourceFormat m_format;
  std::shared_ptr<CaptureClock> m_clock;
  FrameConverter m_converter;  // used by the reading thread only
  FramePool m_frames;          // the frames handed over (reading thread)
  bool m_direct = false;       // the camera's format is drawn directly
  FramePtr m_rgb;              // the RGB24 picture to convert, for other formats

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_interrupted = false;  // guarded by m_mutex
  std::atomic<bool> m_stalled{false};

  int64_t m_nextIndex = 0;  // index of the next frame on the frame-rate grid
  int64_t m_delivered = 0;
  int64_t m_startUs = -1;
};

}  // namespace vidgrab
