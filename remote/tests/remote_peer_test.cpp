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
#include "remote/tests/python_process.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;
using platform::MessageKind;

// The Python peer as a child process whose output the test reads.
class PythonPeer final : public PythonProcess {
 public:
  // The first argument picks the side the script plays, "controller" or "robot"; the others depend
  // on that side.
  explicit PythonPeer(std::vector<std::string> args) : PythonProcess(REMOTE_PEER_SCRIPT, std::move(args)) {}
};

// Fast refusals: the table's refusals then take a tenth of a second each.
constexpr ServerTimings kQuickRefusals{100, 100, 1, 0, 20};

TEST(RemotePeer, AControllerFromTheProtocolAloneMeetsTheRobotsLoginAndBounds) {
  // The harness is declared first so that it is destroyed last, after the servers that use its
  // dispatcher.
  RemoteHarness harness;
  CRemoteServer robot(harness.Dispatcher(), nullptr, kQuickRefusals);
  CRemoteServer openRobot(harness.Dispatcher(), nullptr, kQuickRefusals);
  const std::string digest = DigestPassword("secret");
  // Port 0 lets the system choose a free port, so ListeningPort may be read only after
  // WaitListening has succeeded.
  robot.Listen(0, digest);
  openRobot.Listen(0, "");
  ASSERT_TRUE(robot.WaitListening(std::chrono::seconds(20)));
  ASSERT_TRUE(openRobot.WaitListening(std::chrono::seconds(20)));
  // Each message empties the whole queue, so the handler doesn't rely on one message per packet.
  // Only a logout gets a response; other packets are dropped.
  harness.Dispatcher().SetHandler(MessageKind::WM_RC_SERVER_PACKET, [&](platform::GuiMessage&) -> std::intptr_t {
    while (auto packet = robot.PopReceived()) {
      if (packet->Type() == RP_LOGOUT) robot.Logout();
    }
    return 0;
  });

  PythonPeer peer({"controller", std::to_string(robot.ListeningPort()), digest,
                   std::to_string(openRobot.ListeningPort())});
  // The handler above runs on this thread, so the test must keep pumping while the script runs
  // instead of just waiting for it to exit.
  ASSERT_TRUE(harness.PumpUntil([&] { return peer.Ended(); }, std::chrono::seconds(120)));
  EXPECT_EQ(peer.ExitCode(), 0) << peer.Rest();
  // The exit code gives the script's view of the exchange, and these log lines confirm the robot's
  // own view of each outcome.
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
  // A new harness for each row starts the message counts at zero.
  for (const Row& row : rows) {
    RemoteHarness harness;
    CRemoteClient client(harness.Dispatcher());
    PythonPeer peer({"robot", row.reply});
    // The script prints the port it listens on as its first line, and reading that line holds the
    // client back until the port is known.
    const int port = std::stoi(peer.ReadLine());
    client.Connect(static_cast<std::uint16_t>(port), "127.0.0.1", DigestPassword("pw"));
    // The script can exit before the client's closing message has been dispatched, so both are
    // awaited before anything is counted.
    ASSERT_TRUE(harness.PumpUntil([&] { return peer.Ended() && harness.Count(MessageKind::WM_RC_CLIENT_CLOSED) > 0; },
                                  std::chrono::seconds(60)))
        << row.reply;
    EXPECT_EQ(peer.ExitCode(), 0) << row.reply << peer.Rest();
    // In the "accept-drop" row the login succeeds and the link is lost afterwards, so the client
    // reports no refusal.
    EXPECT_EQ(client.Refusal(), row.refusal) << row.reply;
    EXPECT_EQ(harness.Count(MessageKind::WM_RC_CLIENT_CONNECTED), row.established ? 1 : 0) << row.reply;
    // The closing message comes exactly once in every row, also when the login was refused and no
    // connected message was sent.
    EXPECT_EQ(harness.Count(MessageKind::WM_RC_CLIENT_CLOSED), 1) << row.reply;
  }
}

}  // namespace
}  // namespace orvo::remote
