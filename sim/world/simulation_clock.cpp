/*
 * Lets threads sleep until a deadline on the clock; WaitUntil tests the stop flag and the time
 * again after each wake-up, so an early or spurious one does no harm.
 */
#include "sim/world/simulation_clock.h"

#include <algorithm>
#include <chrono>

namespace orvo::sim::world {

bool SimulationClock::WaitUntil(std::int64_t deadlineUs, const std::atomic<bool>& stop) {
  std::unique_lock lock(m_lock);
  while (true) {
    if (stop.load()) return false;
    const std::int64_t now = NowUs();
    if (now >= deadlineUs) return true;
    if (m_virtual) {
      // There is no timeout here: without a call to Wake, virtual time may pass the deadline
      // unnoticed.
      m_changed.wait(lock);
    } else {
      m_changed.wait_for(lock, std::chrono::microseconds(std::max<std::int64_t>(deadlineUs - now, 1)));
    }
  }
}

void SimulationClock::Wake() {
  // Taking the lock keeps the notification from falling between a waiter's test and its wait,
  // where it would be lost.
  std::lock_guard lock(m_lock);
  m_changed.notify_all();
}

}  // namespace orvo::sim::world
