#pragma once
// The streaming thread: reads frames from a source and hands each to a sink, until the source
// fails, the sink has enough, or the owner stops it. Sources that are not live are read only when
// the sink asks for a frame, so they never drop one.

#include "capture/frame_source.h"

#include <string>
#include <thread>

namespace vidgrab {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // For sources that are not live: blocks until a frame is wanted; false to stop.
  virtual bool awaitDemand() { return true; }
  // A frame; false when no more are wanted.
  virtual bool deliver(SourceFrame& frame) = 0;
  // The thread is about to end: Failed (with the reason) when the source failed, Interrupted
  // when it was stopped or the sink had enough.
  virtual void ended(ReadResult result, const std::string& error) = 0;
  // Ends a wait in awaitDemand (called by stop()).
  virtual void cancel() {}
};

class StreamReader {
 public:
  StreamReader(FrameSource& source, FrameSink& sink) : m_source(source), m_sink(sink) {}
  ~StreamReader() { stop(); }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  void start();
  // Interrupts the source and the sink's wait, and waits for the thread.
  void stop();

 private:
  void run();

  FrameSource& m_source;
  FrameSink& m_sink;
  std::thread m_thread;
};

}  // namespace vidgrab
