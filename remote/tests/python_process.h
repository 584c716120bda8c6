/*
 * Starts a script with its standard output tied to a pipe, so a test can talk to a peer in another
 * process. ReadLine takes the first lines, Ended is polled while the test pumps, and ExitCode and
 * Rest come after the end. Reads block, so they must not wait for output that depends on pumping.
 */
#pragma once
// A Python script run as a child process whose standard output a test reads.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

extern char** environ;

namespace orvo::remote::testing {

class PythonProcess {
 public:
  PythonProcess(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", script});
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 loses the close-on-exec flag, while both original pipe ends close
    // in the child.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    // These pointers lead into `args`, which must stay unchanged until the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("spawn");
    m_out = platform::UniqueFd(out[0]);
  }
  ~PythonProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  PythonProcess(const PythonProcess&) = delete;
  PythonProcess& operator=(const PythonProcess&) = delete;

  // One line of its output, without the newline (blocks).
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(m_out.Get(), &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  bool Ended() {
    if (m_pid <= 0) return true;
    if (::waitpid(m_pid, &m_status, WNOHANG) != m_pid) return false;
    // The child has been reaped and its number may be reused, so the destructor must not signal
    // it.
    m_pid = 0;
    return true;
  }
  // Meaningful once Ended() has returned true; -1 means a signal ended the child.
  int ExitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
  // What it printed after the lines read (blocks until it closes its output).
  std::string Rest() {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(m_out.Get(), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  pid_t m_pid = 0;
  int m_status = 0;
  platform::UniqueFd m_out;
};

}  // namespace orvo::remote::testing
