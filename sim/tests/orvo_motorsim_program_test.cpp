// The program orvo-motorsim: prints its port, serves it, ends cleanly on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/unique_fd.h"
#include "sim/battery_model.h"
#include "sim/tests/terminal_client.h"
#include "sim/wire_protocol.h"

extern char** environ;

namespace orvo::sim {
namespace {

using testing::Bytes;
using testing::Request;
using testing::TerminalClient;

// The program started with `arguments`, its standard output on a pipe.
class Program {
 public:
  explicit Program(std::vector<std::string> arguments) {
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

  ~Program() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  // The first line of output (without its line end); empty when none comes in 10 s.
  std::string FirstLine() {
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

  // All of its standard output, once it has ended (empty when that takes more than 10 s).
  std::string AllOutput() {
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

  // The exit status after `signal` (none: wait for the program to end by itself).
  int Finish(int signal = 0) {
    if (signal != 0) ::kill(m_pid, signal);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  bool Started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
  platform::UniqueFd m_output;
};

TEST(OrvoMotorsimProgram, ServesItsBoardsOnThePrintedPortUntilTerminated) {
  Program program({"--boards", "3,4", "--battery", "11.5"});
  ASSERT_TRUE(program.Started());
  const std::string path = program.FirstLine();
  ASSERT_FALSE(path.empty());
  TerminalClient client(path, B38400);
  ASSERT_TRUE(client.IsOpen());
  const std::uint16_t reading = BatteryModel::ChannelReading(11.5);
  const Bytes reply = client.Exchange(Request(4, wire::kReadAnalog, {7}), 4);
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], wire::kStatusOk);
  EXPECT_EQ(reply[2] << 8 | reply[3], reading);
  EXPECT_EQ(program.Finish(SIGTERM), 0);
}

TEST(OrvoMotorsimProgram, RefusesBadArgumentsWithNothingOnItsOutput) {
  for (const char* bad : {"--boards", "--battery", "--speed"}) {
    Program program({bad, "x"});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.AllOutput(), "") << bad;  // the usage goes to standard error
    EXPECT_EQ(program.Finish(), 2) << bad;
  }
}

TEST(OrvoMotorsimProgram, HelpPrintsTheUsageAndExits) {
  Program program({"--help"});
  ASSERT_TRUE(program.Started());
  const std::string usage = program.AllOutput();
  EXPECT_EQ(usage.rfind("usage: orvo-motorsim ", 0), 0u) << usage;
  EXPECT_NE(usage.find("0 to 31"), std::string::npos);
  EXPECT_NE(usage.find("pseudo-terminal's path"), std::string::npos);
  EXPECT_EQ(program.Finish(), 0);
}

}  // namespace
}  // namespace orvo::sim
