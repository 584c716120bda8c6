/*
 * Runs the read loop on its own thread, passing each frame to the sink and finishing with one
 * ended() call.
 */
#include "capture/stream_reader.h"

namespace vidgrab {

void StreamReader::start() { m_thread = std::thread([this] { run(); }); }

void StreamReader::stop() {
  if (!m_thread.joinable()) return;
  // Both possible waits, in the source and in the sink, must be broken before the join.
  m_source.interrupt();
  m_sink.cancel();
  m_thread.join();
}

void StreamReader::run() {
  const bool live = m_source.format().live;
  std::string error;
  while (true) {
    if (!live && !m_sink.awaitDemand()) break;
    SourceFrame frame;
    const ReadResult result = m_source.read(frame, error);
    if (result != ReadResult::Frame) {
      m_sink.ended(result, error);
      return;
    }
    if (!m_sink.deliver(frame)) break;
  }
  m_sink.ended(ReadResult::Interrupted, std::string());
}

}  // namespace vidgrab
