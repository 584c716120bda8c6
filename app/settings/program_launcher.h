#pragma once
// Starts a helper program (found on PATH, never through a shell) without waiting for it on the
// calling thread: a waiter thread of the launcher collects its end and reports a failure (it
// exited with a status other than 0, or was killed). The launcher stops its waiters when it is
// destroyed; a helper still running then is left to itself.

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::app {

class CProgramLauncher {
 public:
  // The helper's exit status, or kKilled when it did not exit by itself.
  using FailureReport = std::function<void(int exitStatus)>;
  static constexpr int kKilled = -1;

  CProgramLauncher() = default;
  ~CProgramLauncher();
  CProgramLauncher(const CProgramLauncher&) = delete;
  CProgramLauncher& operator=(const CProgramLauncher&) = delete;

  // Starts `arguments` (the program's name first): 0, or the error number of the start (ENOENT:
  // no such program). Once started, `onFailure` runs later, on the waiter thread, if the
  // program fails.
  int Launch(const std::vector<std::string>& arguments, FailureReport onFailure);
  // Waits until every helper started so far has ended and been reported (for tests).
  void WaitForAll();

 private:
  void Wait(std::stop_token stop, int pid, FailureReport onFailure);

  std::mutex m_lock;
  std::condition_variable_any m_changed;
  int m_running = 0;
  std::list<std::jthread> m_waiters;
};

}  // namespace orvo::app
