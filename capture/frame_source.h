#pragma once
// A camera as the capture graphs see it: a V4L2 device, the synthetic camera or a clip file.
// Frames come out one at a time, decoded, in the source's own pixel format, stamped with
// microseconds since the source's first frame.

#include "capture/ffmpeg_handles.h"

#include <cstdint>
#include <string>

namespace vidgrab {

struct SourceFormat {
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};  // nominal frames per second
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  // A live source runs at its own pace and drops what is not taken in time; a source that is
  // not live (a test camera running free, a file) waits for its reader and never drops.
  bool live = true;
};

struct SourceFrame {
  FramePtr frame;
  int64_t timeUs = 0;
};

// What the caller asks of a device when it opens it; 0 x 0 and -1 keep the device's format.
struct OpenRequest {
  int width = 0;
  int height = 0;
  int fps = -1;
};

enum class ReadResult { Frame, Interrupted, Failed };

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  virtual const SourceFormat& format() const = 0;

  // Blocks until the next frame. Failed (with `error` set) when the device is lost or the
  // stream ends; Interrupted once interrupt() was called.
  virtual ReadResult read(SourceFrame& frame, std::string& error) = 0;

  // Ends a blocked read and every later one; callable from any thread.
  virtual void interrupt() = 0;
};

}  // namespace vidgrab
