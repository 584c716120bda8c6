#pragma once
// The timers of a dialog's window (DialogFrame::SetTimer and KillTimer) on Qt timers: each
// tick goes to the handler with the timer's identifier. GUI thread.

#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace orvo::app::ui {

class DialogTimers final {
 public:
  explicit DialogTimers(std::function<void(int)> onTimer) : m_onTimer(std::move(onTimer)) {}

  // Starts (or restarts) timer `id` with the period.
  void Set(int id, int periodMs);
  // Stops timer `id`; an unknown one is no error.
  void Kill(int id) { m_timers.erase(id); }
  void KillAll() { m_timers.clear(); }

 private:
  std::function<void(int)> m_onTimer;
  std::map<int, std::unique_ptr<QTimer>> m_timers;
};

}  // namespace orvo::app::ui
