/*
 * Carries SIGINT and SIGTERM out of the signal handler into the Qt event loop through a pipe. The
 * handler writes the signal number as one byte; the notifier drains the pipe and runs the action
 * for each byte.
 */
#include "app/ui/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

namespace orvo::app::ui {
namespace {

std::atomic<int> g_signalWrite{-1};

void OnTerminationSignal(int number) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  const int fd = g_signalWrite.load();
  if (fd >= 0) [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : m_onSignal(std::move(onSignal)) {
  int fds[2];
  // Non-blocking, so a full pipe cannot hang the handler and the read loop ends once the pipe is
  // empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_read = platform::UniqueFd(fds[0]);
  g_signalWrite = fds[1];
  m_notifier = std::make_unique<QSocketNotifier>(m_read.Get(), QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
    unsigned char byte = 0;
    while (::read(m_read.Get(), &byte, 1) == 1) {
      if (m_onSignal) m_onSignal(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &m_previousInt);
  ::sigaction(SIGTERM, &action, &m_previousTerm);
}

TerminationSignals::~TerminationSignals() {
  if (!m_read) return;
  ::sigaction(SIGINT, &m_previousInt, nullptr);
  ::sigaction(SIGTERM, &m_previousTerm, nullptr);
  // Set to -1 before closing, so a handler that starts later finds no descriptor to write to.
  const int write = g_signalWrite.exchange(-1);
  if (write >= 0) ::close(write);
  m_notifier.reset();
}

}  // namespace orvo::app::ui
