/*
 * A request is a buffer plus three flags under m_mutex: request() sets m_wanted and sleeps,
 * serve() fills the buffer, sets m_done and wakes it.
 */
#include "capture/frame_hand_over.h"

namespace vidgrab {

int FrameHandOver::request(unsigned timeoutMs, uint8_t* buffer, int64_t size) {
  // A second caller blocks here before its own deadline is computed, so its total wait can exceed
  // timeoutMs.
  std::lock_guard caller(m_callerMutex);
  std::unique_lock lock(m_mutex);
  m_buffer = buffer;
  m_size = size;
  m_wanted = true;
  m_done = false;
  m_copied = false;
  m_requested.notify_all();

  const int64_t deadline = m_clock->nowUs() + int64_t(timeoutMs) * 1000;
  const bool done = m_clock->waitUntil(lock, m_served, deadline, [this] { return m_done; });
  m_wanted = false;  // withdrawn: nothing is written into the buffer from now on
  m_buffer = nullptr;
  // A refused frame sets m_done without m_copied, which ends the wait early with 0.
  return done && m_copied ? 1 : 0;
}

void FrameHandOver::serve(const std::function<bool(uint8_t*, int64_t)>& fill) {
  std::lock_guard lock(m_mutex);
  if (!m_wanted) return;
  m_copied = fill(m_buffer, m_size);
  m_wanted = false;
  m_done = true;
  m_served.notify_all();
}

bool FrameHandOver::waitForRequest(const std::function<bool()>& stopping) {
  std::unique_lock lock(m_mutex);
  m_requested.wait(lock, [&] { return m_wanted || stopping(); });
  return !stopping();
}

void FrameHandOver::wake() {
  std::lock_guard lock(m_mutex);
  m_requested.notify_all();
}

}  // namespace vidgrab
