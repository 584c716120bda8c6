#pragma once
// SIGINT and SIGTERM as the window's close command: while an object of this class lives, the
// two signals no longer end the process at once; the GUI thread runs the given action (the
// main window's close steps) instead. The signal handler only writes to a pipe that the GUI
// thread watches. The previous handlers are restored when the object goes.

#include <signal.h>

#include <functional>
#include <memory>

#include "platform/unique_fd.h"

class QSocketNotifier;

namespace orvo::app::ui {

class TerminationSignals final {
 public:
  explicit TerminationSignals(std::function<void(int)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  platform::UniqueFd m_read;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::function<void(int)> m_onSignal;
  struct sigaction m_previousInt {};
  struct sigaction m_previousTerm {};
};

}  // namespace orvo::app::ui
