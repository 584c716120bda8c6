/*
 * Keeps one repeating Qt timer per identifier, made on first use and restarted with the new period
 * by later calls.
 */
#include "app/ui/dialog_timers.h"

namespace orvo::app::ui {

void DialogTimers::Set(int id, int periodMs) {
  std::unique_ptr<QTimer>& timer = m_timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // Connected only on creation, so a restart does not double the ticks. The lambda holds this,
    // so the object must stay where it is.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id] { m_onTimer(id); });
  }
  timer->start(periodMs);
}

}  // namespace orvo::app::ui
