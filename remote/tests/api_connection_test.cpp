// The text command server's connection: line discipline, the line bound, the bounded queues,
// one client at a time.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "remote/api_connection.h"
#include "remote/tests/api_test_client.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace std::chrono_literals;
using platform::MessageKind;
using testing::LineClient;
using testing::RemoteHarness;

constexpr ApiMessages kMessages{MessageKind::WM_API_CONNECTED, MessageKind::WM_API_LINE, MessageKind::WM_API_CLOSED};

class ApiConnectionTest : public ::testing::Test {
 protected:
  // Each test begins with a server on a free port and one client whose connected message has been
  // counted, so counts of further clients start from 1.
  ApiConnectionTest() {
    for (MessageKind kind : {kMessages.connected, kMessages.line, kMessages.closed}) {
      harness.Dispatcher().SetHandler(kind, [this, kind](platform::GuiMessage& m) -> std::intptr_t {
        // Messages carry the number of the run that posted them; those of another run are not
        // counted.
        if (m.wParam == server.RunNumber()) ++counts[kind];
        return 0;
      });
    }
    server.Listen(0);
    EXPECT_TRUE(server.WaitListening(10s));
    client = std::make_unique<LineClient>(server.ListeningPort());
    EXPECT_TRUE(harness.PumpUntil([&] { return counts[kMessages.connected] == 1; }));
  }
  // The next `n` lines the GUI thread gets.
  std::vector<ApiLine> Lines(std::size_t n) {
    std::vector<ApiLine> lines;
    // Lines are taken while pumping and no more than n, so later ones stay for the next call. On a
    // timeout fewer come back, which is why callers check the size first.
    harness.PumpUntil([&] {
      ApiLine line;
      while (lines.size() < n && server.GetLine(line)) lines.push_back(line);
      return lines.size() == n;
    });
    return lines;
  }

  // Members are destroyed in reverse order, so the server goes before the counts its handlers
  // change and the dispatcher it was given.
  RemoteHarness harness;
  std::map<MessageKind, int> counts;
  CAPIServer server{harness.Dispatcher(), kMessages};
  std::unique_ptr<LineClient> client;
};

TEST(ApiLineSplitterTest, BlocksBecomeLinesByTheDiscipline) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"mo\bove\r\n"}, {"move"}},                          // a backspace takes the character before it
      {{"\b\bx\b\r\r\n"}, {""}},                            // at the start there is nothing to take
      {{"sp", "lit\n"}, {"split"}},                           // a line in pieces
      {{"a\nb\n\nc"}, {"a", "b", ""}},                       // several in one block; "c" waits
      {{std::string("play\0junk\n", 10), "\n"}, {"play"}},  // bytes behind a NUL are dropped
      {{std::string("\0\n", 2), "x\n"}, {"x"}},
  };
  for (const Case& c : cases) {
    // One splitter takes all blocks of a case, so an unfinished line carries over. The dropping
    // behind a NUL ends with its block: "play\0junk\n" loses even its newline, and the "\n" of the
    // next block completes "play".
    ApiLineSplitter splitter;
    std::deque<ApiLine> lines;
    for (const std::string& block : c.blocks) splitter.AddBlock(block, lines);
    std::vector<std::string> texts;
    for (const ApiLine& line : lines) texts.push_back(line.text);
    EXPECT_EQ(texts, c.lines) << c.blocks.front();
  }
}

TEST_F(ApiConnectionTest, LinesArriveInOrderAndAreNeverLogged) {
  client->Send("mo\bove\r\n");
  client->Send("sp");
  client->Send("lit\n");
  const auto lines = Lines(2);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].text, "move");
  EXPECT_EQ(lines[1].text, "split");
  // A line may carry a password, as a login line does, so its text must stay out of the log.
  EXPECT_FALSE(harness.Logged("move"));
}

TEST_F(ApiConnectionTest, AnOverlongLineIsDroppedToItsNewlineAndMarked) {
  // The longest line still accepted; one byte more, below, is too long.
  client->Send(std::string(kMaxApiLineBytes, 'a') + "\n");
  client->Send(std::string(kMaxApiLineBytes + 1, 'b'));
  // These bytes still belong to the overlong line, since no newline has come yet. All of it
  // becomes one marked, empty line, and "next" shows that splitting recovers after the newline.
  client->Send(std::string(100000, 'c') + "\nnext\n");
  const auto lines = Lines(3);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_FALSE(lines[0].tooLong);
  EXPECT_EQ(lines[0].text.size(), kMaxApiLineBytes);
  EXPECT_TRUE(lines[1].tooLong);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "next");
}

TEST_F(ApiConnectionTest, ReadingPausesWhileLinesWaitAndNothingIsLost) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += std::to_string(i) + "\n";
  client->Send(many);
  // Untaken lines stop the reading near the bound (one received block may complete more).
  EXPECT_TRUE(harness.PumpUntil([&] { return server.WaitingLines() >= kMaxWaitingApiLines; }));
  // The condition is never true, so this pumps for the full 100 ms and gives a reader that fails
  // to pause time to exceed the bound.
  harness.PumpUntil([] { return false; }, 100ms);
  EXPECT_LE(server.WaitingLines(), kMaxWaitingApiLines + 1024);
  // Taking lines makes room, so reading has to resume for all 5000 to arrive.
  const auto lines = Lines(5000);
  ASSERT_EQ(lines.size(), 5000U);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(lines[static_cast<std::size_t>(i)].text, std::to_string(i));
}

TEST_F(ApiConnectionTest, AClientThatNeverReadsIsDisconnected) {
  const std::string line(1000, 'x');
  // Up to 20 MB are offered, far more than is expected to fit between server and client. The
  // closed message is counted only while pumping, so the short pump every 100 lines lets the loop
  // end early.
  for (int i = 0; i < 20000 && counts[kMessages.closed] == 0; ++i) {
    server.SendLine(line);
    if (i % 100 == 0) harness.PumpUntil([] { return false; }, 1ms);
  }
  EXPECT_TRUE(harness.PumpUntil([&] { return counts[kMessages.closed] == 1; }));
  EXPECT_TRUE(harness.Logged("stopped reading"));
  // And the server listens again for the next client.
  EXPECT_TRUE(server.WaitListening(10s));
}

TEST_F(ApiConnectionTest, OneClientAtATimeAndListeningAgainAfterIt) {
  // Nothing listens while a client is served.
  EXPECT_EQ(server.State(), CAPIConnection::kClientConnected);
  // The port is still known but its listener is closed, so connecting must fail.
  EXPECT_THROW(testing::ConnectLoopback(server.ListeningPort()), std::runtime_error);
  server.SendLine("hello");
  std::string line;
  EXPECT_TRUE(harness.PumpUntil([&] { return client->TryReadLine(line); }));
  EXPECT_EQ(line, "hello");
  client->Close();
  EXPECT_TRUE(harness.PumpUntil([&] { return counts[kMessages.closed] == 1; }));
  // The server thread binds again on its own, so the second client must wait for that before it
  // connects.
  EXPECT_TRUE(server.WaitListening(10s));
  LineClient second(server.ListeningPort());
  EXPECT_TRUE(harness.PumpUntil([&] { return counts[kMessages.connected] == 2; }));
  // A stopped server posts no closed message.
  server.Disconnect();
  // A message that should not come cannot be waited for, so the test pumps for a fixed time; the
  // count stays at the first client's 1.
  harness.PumpUntil([] { return false; }, 50ms);
  EXPECT_EQ(counts[kMessages.closed], 1);
}

}  // namespace
}  // namespace orvo::remote
