#pragma once
// Real servers for the email tests: child processes started on free loopback ports and stopped
// (and waited for) when the test ends.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace orvo::email::testing {

// Waits until `condition` holds (true) or `seconds` pass (false), looking every 10 ms.
bool Eventually(const std::function<bool()>& condition, double seconds = 20);

// A loopback TCP port that nothing listens on right now.
int FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:`port` (at most `seconds`).
bool WaitUntilListening(int port, double seconds);

// A child process in a process group of its own; SIGTERM, then SIGKILL, at the end.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `argv` with its standard output and error appended to `logPath`.
  bool Start(const std::vector<std::string>& argv, const std::string& logPath);
  void Stop();
  bool IsRunning() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

// Runs a command to its end; its exit status (-1 when it could not run).
int RunCommand(const std::vector<std::string>& argv, const std::string& logPath = "/dev/null");

}  // namespace orvo::email::testing
