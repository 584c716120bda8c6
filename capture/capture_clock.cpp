/*
 * Implements the clock on std::chrono::steady_clock, which never jumps when the system time is
 * changed.
 */
#include "capture/capture_clock.h"

#include <chrono>

namespace vidgrab {
namespace {

class SteadyClock final : public CaptureClock {
 public:
  int64_t nowUs() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 int64_t deadlineUs, const std::function<bool()>& done) override {
    // Counts from the same epoch as nowUs, so a deadline is simply nowUs() plus a delay.
    const auto deadline =
        std::chrono::steady_clock::time_point(std::chrono::microseconds(deadlineUs));
    // done is tested before sleeping, so a past deadline returns its result at once.
    return cv.wait_until(lock, deadline, done);
  }
};

}  // namespace

std::shared_ptr<CaptureClock> steadyClock() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace vidgrab
