#pragma once
// A small event object: manual-reset (stays set until Reset, releases every waiter) or
// auto-reset (each Set releases one wait, which clears it).

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvo::platform {

class Event {
 public:
  enum class Mode { Manual, Auto };

  explicit Event(Mode mode, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // Waits until the event is set; an auto-reset event is cleared by the wait that sees it.
  void Wait();
  // As Wait, for at most `timeout`; true when the event was set.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  bool ConsumeLocked();

  const Mode m_mode;
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_set;
};

}  // namespace orvo::platform
