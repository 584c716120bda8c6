/*
 * Implements the event as a flag under a mutex with a condition variable; waits test the flag
 * itself, so a Set that comes before the wait is not lost.
 */
#include "platform/event.h"

namespace orvo::platform {

Event::Event(Mode mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard lock(m_lock);
    m_set = true;
  }
  if (m_mode == Mode::Manual) {
    m_changed.notify_all();
  } else {
    // One waiter is enough, since it clears the flag.
    m_changed.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(m_lock);
  m_set = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(m_lock);
  return m_set;
}

// The caller must hold m_lock, so that seeing and clearing the flag are one step.
bool Event::ConsumeLocked() {
  if (!m_set) return false;
  if (m_mode == Mode::Auto) m_set = false;
  return true;
}

void Event::Wait() {
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [this] { return m_set; });
  ConsumeLocked();
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  if (!m_changed.wait_for(lock, timeout, [this] { return m_set; })) return false;
  return ConsumeLocked();
}

}  // namespace orvo::platform
