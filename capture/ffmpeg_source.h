#pragma once
// Cameras and clips read through FFmpeg: a V4L2 device (libavdevice, non-blocking, with libv4l2's
// conversions) or a video file played in a loop as a camera. Packets are demuxed and decoded
// here; the frames come out in the decoder's pixel format.

#include "capture/capture_clock.h"
#include "capture/frame_source.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace vidgrab {

class FfmpegSource final : public FrameSource {
 public:
  // A V4L2 device node (or a link to one). The requested size and rate are passed to the driver,
  // which may choose others; format() tells what it delivers.
  static std::unique_ptr<FfmpegSource> openDevice(const std::string& path,
                                                  const OpenRequest& request,
                                                  std::shared_ptr<CaptureClock> clock,
                                                  std::string& error);

  // A video file, played in a loop at its own size and rate: paced by the clock when `realtime`,
  // else as fast as it is read. Like a camera it gives a frame for every slot of its frame rate:
  // where the file skips slots (empty chunks), the previous picture is given again.
  static std::unique_ptr<FfmpegSource> openClip(const std::string& path, bool realtime,
                                                std::shared_ptr<CaptureClock> clock,
                                                std::string& error);

  ~FfmpegSource() override;

  const SourceFormat& format() const override { return m_format; }
  ReadResult read(SourceFrame& frame, std::string& error) override;
  void interrupt() override;

 private:
  enum class Kind { Device, Clip };
  FfmpegSource(Kind kind, std::shared_ptr<CaptureClock> clock);

  bool open(const std::string& url, const AVInputFormat* inputFormat, AVDictionary** options,
            std::string& error);
  ReadResult decodeNext(FramePtr& decoded, std::string& error);
  ReadResult readDevice(SourceFrame& frame, std::string& error);
  ReadResult readClip(SourceFrame& frame, std::string& error);
  bool restartClip(std::string& error);
  int64_t streamUs(const AVFrame& frame) const;  // time since the stream's start
  bool interrupted();
  bool pause(int64_t dueUs, bool onClock);  // false when interrupted
  static int interruptCallback(void* self);

  Kind m_kind;
  bool m_realtime = true;
  std::shared_ptr<CaptureClock> m_clock;
  SourceFormat m_format;

  InputContextPtr m_input;
  CodecContextPtr m_decoder;
  PacketPtr m_packet;
  int m_stream = -1;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_interruptFlag = false;  // guarded by m_mutex
  std::atomic<bool> m_interrupted{false};

  // Devices: stamps relative to the first frame.
  int64_t m_firstUs = AV_NOPTS_VALUE;
  int64_t m_lastUs = 0;

  // Clips: frames on the slot grid of the frame rate.
  FramePtr m_pending;            // decoded, not yet handed out
  int64_t m_pendingSlot = 0;
  FramePtr m_held;               // the last picture handed out
  int64_t m_nextSlot = 0;
  int64_t m_loopBase = 0;        // slot where the current pass through the file began
  int64_t m_lastSlotInLoop = -1;
  int64_t m_startClockUs = -1;   // clock time of slot 0 (paced clips)
};

}  // namespace vidgrab
