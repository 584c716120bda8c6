#pragma once
// A control timer for tests: its time is virtual and each sleep lasts until the test lets it
// go, waking the loop at the sleep's deadline plus a lateness the test chooses. The test thus
// decides when each step runs and how late, and reads every deadline the loop asked for.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "robot/control_loop.h"

namespace orvo::app::testing {

class SteppedControlTimer final : public robot::ControlTimer {
 public:
  Clock::time_point Now() const override;
  // Sleep number n (counting from 1) ends once Release was called n times; time then moves to
  // the deadline plus that release's lateness (never backwards).
  bool SleepUntil(Clock::time_point deadline) override;
  void Cancel() override;
  void Restart() override;

  // Lets one more sleep end, `late` after its deadline.
  void Release(Clock::duration late = Clock::duration::zero());
  // True once `count` sleeps have begun, within a real-time bound that only a hung thread
  // exceeds.
  bool AwaitSleeps(std::uint64_t count, std::chrono::milliseconds bound = std::chrono::seconds(20));
  // Every deadline asked for, in order.
  std::vector<Clock::time_point> Deadlines() const;
  // The time at which the timer was made.
  Clock::time_point Origin() const { return m_origin; }

 private:
  const Clock::time_point m_origin{std::chrono::hours(1)};
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  Clock::time_point m_now{m_origin};
  std::vector<Clock::time_point> m_deadlines;
  std::deque<Clock::duration> m_releases;  // lateness of each release not yet used
  bool m_cancelled = false;
};

}  // namespace orvo::app::testing
