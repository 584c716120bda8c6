/*
 * Hands control back and forth between a sleeping loop and a test through one mutex and one
 * condition variable.
 */
#include "app/control/tests/stepped_control_timer.h"

#include <algorithm>

namespace orvo::app::testing {

SteppedControlTimer::Clock::time_point SteppedControlTimer::Now() const {
  std::lock_guard lock(m_lock);
  return m_now;
}

bool SteppedControlTimer::SleepUntil(Clock::time_point deadline) {
  std::unique_lock lock(m_lock);
  m_deadlines.push_back(deadline);
  m_changed.notify_all();
  // A cancel wins over a waiting release, which then stays queued.
  m_changed.wait(lock, [this] { return m_cancelled || !m_releases.empty(); });
  if (m_cancelled) return false;
  // A deadline at 10 ms released 25 ms late sets the time to 35 ms.
  m_now = std::max(m_now, deadline + m_releases.front());
  m_releases.pop_front();
  return true;
}

void SteppedControlTimer::Cancel() {
  std::lock_guard lock(m_lock);
  m_cancelled = true;
  m_changed.notify_all();
}

// Only the cancel is undone; time, deadlines and unused releases stay.
void SteppedControlTimer::Restart() {
  std::lock_guard lock(m_lock);
  m_cancelled = false;
}

void SteppedControlTimer::Release(Clock::duration late) {
  std::lock_guard lock(m_lock);
  m_releases.push_back(late);
  m_changed.notify_all();
}

bool SteppedControlTimer::AwaitSleeps(std::uint64_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(m_lock);
  return m_changed.wait_for(lock, bound, [&] { return m_deadlines.size() >= count; });
}

std::vector<SteppedControlTimer::Clock::time_point> SteppedControlTimer::Deadlines() const {
  std::lock_guard lock(m_lock);
  return m_deadlines;
}

}  // namespace orvo::app::testing
