/*
 * Starts a child process and gives it a thread that polls for its end. Launch counts the child in
 * m_running, and Wait takes it off on either way out and wakes WaitForAll. m_lock guards the count
 * and the thread list, but is not held while a failure is reported.
 */
#include "app/settings/program_launcher.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>

#include "platform/spawn_program.h"

namespace orvo::app {

int CProgramLauncher::Launch(const std::vector<std::string>& arguments, FailureReport onFailure) {
  if (arguments.empty()) return EINVAL;
  pid_t pid = 0;
  const int spawned = platform::SpawnDetached(arguments, pid);
  if (spawned != 0) return spawned;
  std::lock_guard<std::mutex> hold(m_lock);
  ++m_running;
  m_waiters.emplace_back([this, pid, report = std::move(onFailure)](std::stop_token stop) mutable {
    Wait(stop, pid, std::move(report));
  });
  return 0;
}

// Polls the child's end, so that the launcher's end need not wait for a helper that stays.
void CProgramLauncher::Wait(std::stop_token stop, int pid, FailureReport onFailure) {
  int status = 0;
  pid_t ended = 0;
  for (;;) {
    ended = ::waitpid(pid, &status, WNOHANG);
    // Zero means still running, and an interrupted call is tried again; any other error ends the
    // loop and is reported as kKilled.
    if (ended != 0 && !(ended < 0 && errno == EINTR)) break;
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate is always false, so only a stop request or the 50 ms ends this wait.
    m_changed.wait_for(hold, stop, std::chrono::milliseconds(50), [] { return false; });
    if (stop.stop_requested()) {
      --m_running;
      m_changed.notify_all();
      return;
    }
  }
  const bool exited = ended > 0 && WIFEXITED(status);
  // Reported before the count drops, so WaitForAll cannot return ahead of the report.
  if ((!exited || WEXITSTATUS(status) != 0) && onFailure) onFailure(exited ? WEXITSTATUS(status) : kKilled);
  std::lock_guard<std::mutex> hold(m_lock);
  --m_running;
  m_changed.notify_all();
}

void CProgramLauncher::WaitForAll() {
  std::unique_lock<std::mutex> hold(m_lock);
  m_changed.wait(hold, [this] { return m_running == 0; });
}

CProgramLauncher::~CProgramLauncher() {
  std::list<std::jthread> waiters;
  {
    // Swapped out under the lock but joined without it: ending waiters take m_lock themselves, and
    // joining while holding it would deadlock.
    std::lock_guard<std::mutex> hold(m_lock);
    waiters.swap(m_waiters);
  }
  for (std::jthread& waiter : waiters) waiter.request_stop();
  // The jthreads join as the list goes.
}

}  // namespace orvo::app
