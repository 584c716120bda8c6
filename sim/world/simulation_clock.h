#pragma once
// The simulated room's time: a monotonic clock (real, or a test's virtual one) with waits that
// end when the time comes or when the waiter is told to stop. A virtual clock only moves when
// its owner advances it; the owner then calls Wake so that waiting frame streams look again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace orvo::sim::world {

class SimulationClock {
 public:
  SimulationClock(const platform::MonotonicClock& clock, bool virtualTime)
      : m_clock(clock), m_virtual(virtualTime) {}

  std::int64_t NowUs() const { return static_cast<std::int64_t>(m_clock.NowMs()) * 1000; }

  // True once the clock has reached `deadlineUs`; false as soon as `stop` is set (Wake then
  // ends the wait).
  bool WaitUntil(std::int64_t deadlineUs, const std::atomic<bool>& stop);

  // After the time moved or a stop flag was set.
  void Wake();

 private:
  const platform::MonotonicClock& m_clock;
  const bool m_virtual;
  std::mutex m_lock;
  std::condition_variable m_changed;
};

}  // namespace orvo::sim::world
