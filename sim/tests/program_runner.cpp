#include "sim/tests/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvo::sim::testing {

Program::Program(std::vector<std::string> arguments) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  m_output = platform::UniqueFd(out[0]);
  platform::UniqueFd writeEnd(out[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
  arguments.insert(arguments.begin(), ORVO_MOTORSIM_PATH);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (posix_spawn(&m_pid, ORVO_MOTORSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
    m_pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

std::string Program::NextLine() {
  std::string line;
  char c;
  while (line.empty() || line.back() != '\n') {
    pollfd p{m_output.Get(), POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0 || ::read(m_output.Get(), &c, 1) != 1) return {};
    line.push_back(c);
  }
  line.pop_back();
  return line;
}

std::string Program::AllOutput() {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd p{m_output.Get(), POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) return {};
    const ssize_t n = ::read(m_output.Get(), buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

int Program::Finish(int signal) {
  if (signal != 0) ::kill(m_pid, signal);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace orvo::sim::testing
