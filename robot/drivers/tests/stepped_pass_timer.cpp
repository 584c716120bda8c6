/*
 * Counts waits and releases under one lock, so that a test and the watchdog's thread take turns: a
 * wait takes the next number and blocks until that many releases have come or Stop is called.
 */
#include "robot/drivers/tests/stepped_pass_timer.h"

namespace orvo::drivers::testing {

bool SteppedPassTimer::Wait(std::chrono::milliseconds period) {
  std::unique_lock lock(m_lock);
  const std::uint64_t number = ++m_waits;
  m_lastPeriod = period;
  m_changed.notify_all();
  // Because numbers are compared, a Release that comes before its wait is not lost.
  m_changed.wait(lock, [&] { return m_stopped || m_releases >= number; });
  return !m_stopped;
}

void SteppedPassTimer::Stop() {
  {
    std::lock_guard lock(m_lock);
    m_stopped = true;
  }
  m_changed.notify_all();
}

void SteppedPassTimer::Restart() {
  std::lock_guard lock(m_lock);
  m_stopped = false;
  // Drops unused releases: with 3 waits and 5 releases both become 3, and wait 4 blocks until the
  // next Release.
  m_releases = m_waits;
}

void SteppedPassTimer::Release() {
  {
    std::lock_guard lock(m_lock);
    ++m_releases;
  }
  m_changed.notify_all();
}

bool SteppedPassTimer::AwaitWaits(std::uint64_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(m_lock);
  return m_changed.wait_for(lock, bound, [&] { return m_waits >= count; });
}

std::uint64_t SteppedPassTimer::Waits() const {
  std::lock_guard lock(m_lock);
  return m_waits;
}

std::chrono::milliseconds SteppedPassTimer::LastPeriod() const {
  std::lock_guard lock(m_lock);
  return m_lastPeriod;
}

}  // namespace orvo::drivers::testing
