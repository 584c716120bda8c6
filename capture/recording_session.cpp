/*
 * Two threads meet at a bounded queue under m_mutex: deliver() gives each frame a slot number and
 * queues it, writeLoop() previews and writes it outside the lock. Whatever ends the loop,
 * finishRecording() closes the recording, settles one outcome and reports it by callback and by
 * checkEvent(). m_changed serves every wait here, so its waiters check their own condition on each
 * wake.
 */
#include "capture/recording_session.h"

#include "capture/capture_log.h"

namespace vidgrab {
namespace {

// Frames a live camera may be ahead of the writer before frames are dropped.
constexpr size_t kQueueLimit = 8;

}  // namespace

int64_t RecordingSession::frameCountFor(int64_t durationUs, AVRational frameRate) {
  // ceil(duration * num / (den * 1e6)), all in 64 bits.
  const int64_t scale = int64_t(frameRate.den) * 1000000;
  // Rounds up so that a frame starting just before the end still counts: 50,000 us at 30/1 gives
  // (1,500,000 + 999,999) / 1,000,000 = 2 frames.
  return (durationUs * frameRate.num + scale - 1) / scale;
}

RecordingSession::RecordingSession(std::unique_ptr<FrameSource> source,
                                   std::unique_ptr<AviWriter> writer, Options options)
    : m_source(std::move(source)),
      m_writer(std::move(writer)),
      m_options(std::move(options)),
      m_live(m_source->format().live),
      m_frameRate(m_source->format().frameRate),
      m_totalFrames(frameCountFor(m_options.durationUs, m_frameRate)),
      m_reader(*m_source, *this) {}

RecordingSession::~RecordingSession() { stop(); }

void RecordingSession::start() {
  // The stall limit counts from here until the first frame arrives, so this must be set before the
  // writing thread reads it.
  m_lastArrivalUs = m_options.clock->nowUs();
  m_reader.start();
  m_writerThread = std::thread([this] { writeLoop(); });
}

void RecordingSession::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    m_changed.notify_all();
  }
  m_source->interrupt();
  // The end-of-recording callback runs on the writing thread and may call stop(); a thread cannot
  // join itself.
  if (!onWriterThread() && m_writerThread.joinable()) {
    m_writerThread.join();
  }
  m_reader.stop();
}

// ---- streaming thread ----

bool RecordingSession::awaitDemand() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] {
    return m_queue.size() < kQueueLimit || m_stopRequested || m_readerCancelled;
  });
  return !m_stopRequested && !m_readerCancelled;
}

void RecordingSession::cancel() {
  std::lock_guard lock(m_mutex);
  m_readerCancelled = true;
  m_changed.notify_all();
}

bool RecordingSession::deliver(SourceFrame& frame) {
  if (m_firstUs < 0) m_firstUs = frame.timeUs;
  // The frame's place on the frame-rate grid, rounded to the nearest slot.
  const int64_t elapsedUs = frame.timeUs - m_firstUs;
  const int64_t scale = int64_t(m_frameRate.den) * 1000000;
  // At 30/1, a frame 40,000 us after the first gives 1,700,000 / 1,000,000 = slot 1, and one at
  // 50,000 us gives slot 2.
  const int64_t index = (elapsedUs * m_frameRate.num + scale / 2) / scale;

  std::lock_guard lock(m_mutex);
  if (index >= m_totalFrames) {
    m_durationReached = true;
    return false;
  }
  // Updated before the duplicate and queue checks, because even a frame that is not kept proves
  // the camera is still sending.
  m_lastArrivalUs = m_options.clock->nowUs();
  if (index <= m_lastIndex) return true;  // a second frame for one slot
  // m_lastIndex stays as it was for a dropped frame, so a later frame of the same slot can still
  // be queued.
  if (m_queue.size() >= kQueueLimit) {
    ++m_dropped;
    return true;
  }
  m_lastIndex = index;
  m_queue.push_back({std::move(frame), index});
  m_changed.notify_all();
  return true;
}

void RecordingSession::ended(ReadResult result, const std::string& error) {
  std::lock_guard lock(m_mutex);
  m_readerDone = true;
  // finishRecording() recognises a failure by its non-empty text, so an empty error needs a
  // substitute.
  if (result == ReadResult::Failed) m_readerFailure = error.empty() ? "the camera failed" : error;
  m_changed.notify_all();
}

// ---- writing thread ----

void RecordingSession::writeLoop() {
  m_writerId.store(std::this_thread::get_id());
  std::string failure;
  while (true) {
    QueuedFrame next;
    {
      std::unique_lock lock(m_mutex);
      const auto ready = [this] { return !m_queue.empty() || m_readerDone || m_stopRequested; };
      while (!ready()) {
        const int64_t deadline = m_lastArrivalUs + m_options.stallLimitUs;
        // Duplicate and dropped frames move m_lastArrivalUs without a notification, so a timed-out
        // wait is a stall only if the limit, worked out again, has also passed. Otherwise the loop
        // waits for the new deadline.
        if (!m_options.clock->waitUntil(lock, m_changed, deadline, ready) &&
            m_options.clock->nowUs() >= m_lastArrivalUs + m_options.stallLimitUs) {
          failure = "the camera sent no frame for " +
                    std::to_string(m_options.stallLimitUs / 1000) + " ms";
          break;
        }
      }
      if (!failure.empty()) break;
      // Reached only once the queue is drained, so frames queued before a stop are still written.
      if (m_queue.empty()) break;  // the reader is done, or the recording was stopped
      next = std::move(m_queue.front());
      m_queue.pop_front();
      // Room in the queue may release a reader blocked in awaitDemand().
      m_changed.notify_all();
    }
    if (m_options.preview) m_options.preview->show(*next.frame.frame, false);
    if (!m_writer->writeFrame(*next.frame.frame, next.index, failure)) break;
  }

  m_reader.stop();
  finishRecording(std::move(failure));
}

void RecordingSession::finishRecording(std::string failure) {
  {
    std::lock_guard lock(m_mutex);
    if (failure.empty() && !m_readerFailure.empty()) failure = m_readerFailure;
  }
  std::string finishError;
  // The file is finished even after a failure, and the earliest known cause is kept: a stall or
  // write error first, then the reader's, then this one.
  if (!m_writer->finish(finishError) && failure.empty()) failure = finishError;

  Outcome outcome;
  {
    std::lock_guard lock(m_mutex);
    if (!failure.empty()) outcome = Outcome::Failed;
    else if (m_durationReached) outcome = Outcome::Completed;
    else outcome = Outcome::Stopped;
    m_outcome = outcome;
    // A stop asked for by the owner raises no event, so checkEvent() returns 0 after it.
    m_eventPending = outcome != Outcome::Stopped;
    m_changed.notify_all();
  }
  if (outcome == Outcome::Failed) logError("recording failed: %s", failure.c_str());
  // Called without m_mutex, after the outcome is stored, so the callback can call checkEvent() or
  // outcome().
  if (outcome != Outcome::Stopped && m_options.notify.callback) {
    m_options.notify.callback(m_options.notify.user, m_options.notifyMessage);
  }
}

// ---- caller ----

int RecordingSession::checkEvent(int64_t waitUs) {
  Outcome outcome;
  {
    std::unique_lock lock(m_mutex);
    const int64_t deadline = m_options.clock->nowUs() + waitUs;
    if (!m_options.clock->waitUntil(lock, m_changed, deadline, [this] { return m_eventPending; })) {
      return 0;
    }
    // Clearing the flag makes the end reported once; later calls wait out their time and return 0.
    m_eventPending = false;
    outcome = m_outcome;
  }
  if (!onWriterThread() && m_writerThread.joinable()) {
    m_writerThread.join();
  }
  return outcome == Outcome::Completed ? 1 : -1;
}

RecordingSession::Outcome RecordingSession::outcome() {
  std::lock_guard lock(m_mutex);
  return m_outcome;
}

int64_t RecordingSession::framesDropped() {
  std::lock_guard lock(m_mutex);
  return m_dropped;
}

}  // namespace vidgrab
