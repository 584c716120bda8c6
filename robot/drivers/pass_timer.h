#pragma once
// Paces a worker thread's periodic passes, such as a motor board's watchdog: the thread waits on
// the timer between passes, and its owner stops the timer to end the thread promptly. The steady
// timer waits in real time; tests use one that they step by hand.

#include <chrono>

#include "platform/event.h"

namespace orvo::drivers {

class PassTimer {
 public:
  virtual ~PassTimer() = default;
  // Waits one period. False, at once, once Stop was called (until Restart).
  virtual bool Wait(std::chrono::milliseconds period) = 0;
  // Ends the current wait and makes every later one fail; safe from any thread.
  virtual void Stop() = 0;
  // Undoes Stop, for a thread that starts again.
  virtual void Restart() = 0;
};

class SteadyPassTimer final : public PassTimer {
 public:
  bool Wait(std::chrono::milliseconds period) override;
  void Stop() override;
  void Restart() override;

 private:
  platform::Event m_stopped{platform::Event::Mode::Manual};
};

}  // namespace orvo::drivers
