#pragma once
// A watchdog timer for tests: each wait lasts until the test releases it, so the test decides
// when the next pass runs and can wait until a pass is over.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "robot/drivers/pass_timer.h"

namespace orvo::drivers::testing {

class SteppedPassTimer final : public PassTimer {
 public:
  // Wait number n (counting from 1) returns true once Release was called n times.
  bool Wait(std::chrono::milliseconds period) override;
  void Stop() override;
  // The next wait again needs a release of its own.
  void Restart() override;

  // Lets one more wait end: the thread runs one more pass.
  void Release();
  // True once `count` waits have begun (the thread has finished `count` passes and waits),
  // within a real-time bound that only a hung thread exceeds.
  bool AwaitWaits(std::uint64_t count,
                  std::chrono::milliseconds bound = std::chrono::seconds(20));
  std::uint64_t Waits() const;
  std::chrono::milliseconds LastPeriod() const;

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::uint64_t m_waits = 0;
  std::uint64_t m_releases = 0;
  bool m_stopped = false;
  std::chrono::milliseconds m_lastPeriod{0};
};

}  // namespace orvo::drivers::testing
