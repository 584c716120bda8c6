#pragma once
// The library's one source of time: monotonic microseconds, and waits measured by them. Every
// time-out, frame pace and stall limit is read through it, so tests can run on virtual time.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vidgrab {

class CaptureClock {
 public:
  virtual ~CaptureClock() = default;

  virtual int64_t nowUs() const = 0;

  // Waits on `cv` (whose mutex `lock` holds) until `done()` is true or the clock has reached
  // `deadlineUs`. Returns done(). Whoever makes done() true notifies `cv` under the mutex.
  virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         int64_t deadlineUs, const std::function<bool()>& done) = 0;
};

// std::chrono::steady_clock.
std::shared_ptr<CaptureClock> steadyClock();

}  // namespace vidgrab
