// The link against peers written in Python from the protocol alone, sharing no code with it:
// a controlling PC against the robot's server, and a robot against the controlling PC's client.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/password_digest.h"
#include "remote/remote_client.h"
#include "remote/remote_server.h"
#include "remote/tests/remote_test_support.h"

extern char** environ;

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;
using platform::MessageKind;

constexpr const char* kPython = "/usr/bin/python3";

// The Python peer as a child process whose output the test reads.
class PythonPeer {
 public:
  explicit PythonPeer(std::vector<std::string> args) {
    args.insert(args.begin(), {kPython, REMOTE_PEER_SCRIPT});
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    m_out = platform::UniqueFd(out[0]);
  }
  ~PythonPeer() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  // One line of its output (without the newline).
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(m_out.Get(), &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  bool Ended() {
    if (m_pid <= 0) return true;
    if (::waitpid(m_pid, &m_status, WNOHANG) != m_pid) return false;
    m_pid = 0;
    return true;
  }
  int ExitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
  std::string Rest() {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(m_out.Get(), buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  pid_t m_pid = 0;
  int m_status = 0;
  platform::UniqueFd m_out;
};

// Fast refusals: the table's refusals then take a tenth of a second each.
constexpr ServerTimings kQuickRefusals{100, 100, 1, 0, 20};

TEST(RemotePeer, AControllerFromTheProtocolAloneMeetsTheRobotsLoginAndBounds) {
  RemoteHarness harness;
  CRemoteServer robot(harness.Dispatcher(), nullptr, kQuickRefusals);
  CRemoteServer openRobot(harness.Dispatcher(), nullptr, kQuickRefusals);
  const std::string digest = DigestPassword("secret");
  robot.Listen(0, digest);
  openRobot.Listen(0, "");
  ASSERT_TRUE(robot.WaitListening(std::chrono::seconds(20)));
  ASSERT_TRUE(openRobot.WaitListening(std::chrono::seconds(20)));
  harness.Dispatcher().SetHandler(MessageKind::WM_RC_SERVER_PACKET, [&](platform::GuiMessage&) -> std::intptr_t {
    while (auto packet = robot.PopReceived()) {
      if (packet->Type() == RP_LOGOUT) robot.Logout();
    }
    return 0;
  });

  PythonPeer peer({"controller", std::to_string(robot.ListeningPort()), digest,
                   std::to_string(openRobot.ListeningPort())});
  ASSERT_TRUE(harness.PumpUntil([&] { return peer.Ended(); }, std::chrono::seconds(120)));
  EXPECT_EQ(peer.ExitCode(), 0) << peer.Rest();
  for (const char* line : {"Incorrect remote control password",
                           "Remote control protocol mismatch; the two computers are using different versions of this program",
                           "Received a malformed login packet.", "oversized remote control packet of type 12",
                           "Remote control password verified, remote control established",
                           "Remote control host terminated connection"}) {
    EXPECT_TRUE(harness.Logged(line)) << line;
  }
}

TEST(RemotePeer, ARobotFromTheProtocolAloneRefusesOrDropsTheClient) {
  struct Row {
    const char* reply;
    std::uint32_t refusal;
    bool established;
  };
  const Row rows[] = {{"bad", RP_LOGIN_BAD_PASSWORD, false},
                      {"mismatch", RP_LOGIN_VERSION_MISMATCH, false},
                      {"accept-drop", RP_NONE, true}};
  for (const Row& row : rows) {
    RemoteHarness harness;
    CRemoteClient client(harness.Dispatcher());
    PythonPeer peer({"robot", row.reply});
    const int port = std::stoi(peer.ReadLine());
    client.Connect(static_cast<std::uint16_t>(port), "127.0.0.1", DigestPassword("pw"));
    ASSERT_TRUE(harness.PumpUntil([&] { return peer.Ended() && harness.Count(MessageKind::WM_RC_CLIENT_CLOSED) > 0; },
                                  std::chrono::seconds(60)))
        << row.reply;
    EXPECT_EQ(peer.ExitCode(), 0) << row.reply << peer.Rest();
    EXPECT_EQ(client.Refusal(), row.refusal) << row.reply;
    EXPECT_EQ(harness.Count(MessageKind::WM_RC_CLIENT_CONNECTED), row.established ? 1 : 0) << row.reply;
    EXPECT_EQ(harness.Count(MessageKind::WM_RC_CLIENT_CLOSED), 1) << row.reply;
  }
}

}  // namespace
}  // namespace orvo::remote
