#pragma once
// A recording in progress: the streaming thread reads the camera and queues frames placed on the
// frame-rate grid; the writing thread encodes them into the AVI file. The recording ends when the
// first frame at or past the duration arrives (durations in 64-bit microseconds of the camera's
// own time stamps), when the owner stops it, or when it fails: the camera is lost, sends nothing
// for the stall limit, or the file cannot be written. In every case the file is finished (what
// was recorded is kept) before the end is reported.
//
// Live cameras do not wait for the writer: when it falls behind by more than the queue holds, the
// newest frames are dropped and their places in the file become repeats of the previous frame.

#include "capture/avi_writer.h"
#include "capture/capture_clock.h"
#include "capture/frame_source.h"
#include "capture/preview_target.h"
#include "capture/stream_reader.h"
#include "capture/video_capture.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace vidgrab {

class RecordingSession final : private FrameSink {
 public:
  struct Options {
    int64_t durationUs = 0;
    int64_t stallLimitUs = 5'000'000;
    std::shared_ptr<CaptureClock> clock;
    std::shared_ptr<PreviewTarget> preview;  // may be null
    CaptureNotify notify{nullptr, nullptr};
    int notifyMessage = 0;
  };

  // How a recording ended.
  enum class Outcome { Running, Completed, Failed, Stopped };

  // The writer has written the file's header.
  RecordingSession(std::unique_ptr<FrameSource> source, std::unique_ptr<AviWriter> writer,
                   Options options);
  ~RecordingSession() override;

  void start();

  // Ends the recording early; the file is finished when this returns.
  void stop();

  // Waits up to `waitUs` for the end: 1 once when it completed, -1 once when it failed, else 0.
  int checkEvent(int64_t waitUs);

  Outcome outcome();
  // True on the session's writing thread (inside its end-of-recording callback).
  bool onWriterThread() const { return std::this_thread::get_id() == m_writerId.load(); }
  int64_t framesDropped();

  // Frames a recording of that duration holds at that rate (the frames whose start lies before
  // the end).
  static int64_t frameCountFor(int64_t durationUs, AVRational frameRate);

 private:
  struct QueuedFrame {
    SourceFrame frame;
    int64_t index;
  };

  bool awaitDemand() override;
  bool deliver(SourceFrame& frame) override;
  void ended(ReadResult result, const std::string& error) override;
  void cancel() override;

  void writeLoop();
  void finishRecording(std::string failure);

  std::unique_ptr<FrameSource> m_source;
  std::unique_ptr<AviWriter> m_writer;
  Options m_options;
  bool m_live;
  AVRational m_frameRate;
  int64_t m_totalFrames;

  // Streaming thread only.
  int64_t m_firstUs = -1;
  int64_t m_lastIndex = -1;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<QueuedFrame> m_queue;      // guarded by m_mutex, as are the fields below
  bool m_readerDone = false;
  bool m_durationReached = false;
  std::string m_readerFailure;
  bool m_stopRequested = false;
  bool m_readerCancelled = false;
  int64_t m_lastArrivalUs = 0;
  int64_t m_dropped = 0;
  Outcome m_outcome = Outcome::Running;
  bool m_eventPending = false;

  StreamReader m_reader;
  std::thread m_writerThread;  // set by start(), which a short recording's end can overtake
  // The writing thread's id, stored by that thread itself before it does anything else, so
  // that it recognises itself even before start() has stored m_writerThread.
  std::atomic<std::thread::id> m_writerId{};
};

}  // namespace vidgrab
