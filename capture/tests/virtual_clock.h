#pragma once
// A clock whose time moves only when the test says so. Waits poll it each real millisecond.

#include "capture/capture_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vidgrab::test {

class VirtualClock final : public CaptureClock {
 public:
  int64_t nowUs() const override { return m_now.load(); }

  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 int64_t deadlineUs, const std::function<bool()>& done) override {
    ++m_waiters;
    bool result = true;
    while (!done()) {
      if (m_now.load() >= deadlineUs) {
        result = false;
        break;
      }
      cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    --m_waiters;
    return result;
  }

  void advanceMs(int64_t ms) { m_now += ms * 1000; }

  // Threads waiting on this clock right now.
  int waiters() const { return m_waiters.load(); }

  // Blocks (in real time, at most 20 s) until some thread waits on the clock.
  bool awaitWaiter() const {
    for (int i = 0; i < 20000; ++i) {
      if (waiters() > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  std::atomic<int64_t> m_now{1'000'000};
  std::atomic<int> m_waiters{0};
};

}  // namespace vidgrab::test
