// The socket layer against a scripted peer: the line reader, time limits on a virtual clock,
// abort, refused connections and peers that go away.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "email/data_sink.h"
#include "email/tests/scripted_peer.h"
#include "email/tests/server_process.h"
#include "email/timed_mail_socket.h"
#include "platform/clock.h"

namespace orvo::email {
namespace {

using namespace testing;

// Takes lines until one equals `last`.
class UntilLineSink final : public CBufferSink {
 public:
  // `last` must carry its line ending: ReceiveInto hands over lines with "\r\n" still attached,
  // and the comparison in Append is exact.
  explicit UntilLineSink(std::string last) : m_last(std::move(last)) {}
  bool Append(const char* bytes, std::size_t length) override {
    m_lines.emplace_back(bytes, length);
    CBufferSink::Append(bytes, length);
    // Returning false is what makes ReceiveInto stop and keep the remaining bytes for the next
    // call.
    return m_lines.back() != m_last;
  }
  std::vector<std::string> m_lines;

 private:
  std::string m_last;
};

// Three reads over one connection show that bytes after a stopping line survive in the socket. The
// first read stops at "one\r\n" and whatever has arrived of "tw" stays behind; the second
// completes it to "two\r\n" and must leave "four\r\n" for the third.
TEST(TimedMailSocket, LinesSplitOrJoinedAreHandedOverOneAtATimeAndTheRestIsKept) {
  ScriptedPeer peer({Accept(), Send("one\r\ntw"), Line(), Send("o\r\nthree\r\nfour\r\n"), Hold()});
  CTimedMailSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  UntilLineSink first("one\r\n");
  ASSERT_EQ(socket.ReceiveInto(first), 0);
  EXPECT_EQ(first.m_lines, std::vector<std::string>{"one\r\n"});
  ASSERT_EQ(socket.SendAll("go\r\n", 4), 0);
  UntilLineSink second("three\r\n");
  ASSERT_EQ(socket.ReceiveInto(second), 0);
  EXPECT_EQ(second.m_lines, (std::vector<std::string>{"two\r\n", "three\r\n"}));
  UntilLineSink third("four\r\n");
  ASSERT_EQ(socket.ReceiveInto(third), 0);
  EXPECT_EQ(third.m_lines, std::vector<std::string>{"four\r\n"});
}

// No single receive need hold a line feed here, so the line has to be put together across many
// rounds of the receive loop.
TEST(TimedMailSocket, AReplyDrippedAByteAtATimeIsReadWhole) {
  ScriptedPeer peer({Accept(), Drip("+OK slowly but surely\r\n"), Hold()});
  CTimedMailSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  UntilLineSink sink("+OK slowly but surely\r\n");
  EXPECT_EQ(socket.ReceiveInto(sink), 0);
}

// The flood holds no line feed, so nothing reaches the sink and the kept bytes only grow. With
// 4096-byte pieces, 24 make 98304 and pass, while 25 make 102400 and exceed the limit of 100000.
TEST(TimedMailSocket, AnEndlessLineIsCutAtTheLineLimit) {
  ScriptedPeer peer({Accept(), Flood(std::string(4096, 'x'))});
  CTimedMailSocket socket;
  socket.SetMaxLineLength(100000);
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  CBufferSink sink;
  EXPECT_EQ(socket.ReceiveInto(sink), 1);
  EXPECT_NE(socket.LastError().find("longer than"), std::string::npos);
  socket.Close();
}

// The clock moves only when the test says so; the socket sees it within one 50 ms slice.
class TimedSocketOnVirtualClock : public ::testing::Test {
 protected:
  // Runs ReceiveInto on a second thread while this one moves the clock. The loop ends only when
  // the read returns, so a time limit that never fires hangs the test instead of failing it.
  void AdvanceWhileReceiving(CTimedMailSocket& socket, CDataSink& sink, std::uint64_t stepMs,
                             int* result) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
      *result = socket.ReceiveInto(sink);
      // Set after `*result` is written; the caller looks at the result only after the join.
      done = true;
    });
    while (!done.load()) {
      m_clock.AdvanceMs(stepMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
  }
  // Sockets keep a reference to this clock, so it has to outlive them; as a fixture member it
  // outlasts the locals of a test body.
  platform::VirtualClock m_clock{1000};
};

// Relies on the default idle limit of 6000 ms, which the expected message quotes.
TEST_F(TimedSocketOnVirtualClock, SilenceEndsTheReadAfterTheIdleTimeOut) {
  ScriptedPeer peer({Accept(), Hold()});
  CTimedMailSocket socket(m_clock);
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  CBufferSink sink;
  int result = -1;
  AdvanceWhileReceiving(socket, sink, 1000, &result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(socket.LastError().find("6000 ms"), std::string::npos) << socket.LastError();
  // The clock starts at 1000 and the limit must be exceeded, so the read cannot give up before the
  // clock has passed 7000.
  EXPECT_GE(m_clock.NowMs(), 1000u + 6000u);
}

// Steady data keeps renewing the idle limit, which leaves the reply deadline to end the read. Both
// places that check the deadline use the words "took too long", so either may catch it.
TEST_F(TimedSocketOnVirtualClock, AReplyThatNeverEndsIsCutAtTheReplyDeadline) {
  ScriptedPeer peer({Accept(), Flood("250-more\r\n")});
  CTimedMailSocket socket(m_clock);
  socket.SetReplyDeadline(30000);
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  CDataSink everything;  // wants more for ever
  int result = -1;
  AdvanceWhileReceiving(socket, everything, 1000, &result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(socket.LastError().find("took too long"), std::string::npos) << socket.LastError();
  socket.Close();
}

// The abort may land before the read starts or during its wait; the flag stays set, so both orders
// give the same result. The exact error text tells an abort from an idle time-out.
TEST(TimedMailSocket, AbortFromAnotherThreadEndsAWaitAtOnceUntilCleared) {
  ScriptedPeer peer({Accept(), Hold()});
  CTimedMailSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  CBufferSink sink;
  std::thread aborter([&] { socket.Abort(); });
  EXPECT_EQ(socket.ReceiveInto(sink), 1);
  aborter.join();
  EXPECT_EQ(socket.LastError(), "aborted");
  EXPECT_EQ(socket.SendAll("x", 1), 1);
  socket.ClearAbort();
  // The same connection carries data again without a new Connect, so an abort stops transfers but
  // does not close the socket.
  EXPECT_EQ(socket.SendAll("x\r\n", 3), 0);
}

TEST(TimedMailSocket, RefusedConnectionsAndUnknownHostsFailWithAReason) {
  CTimedMailSocket socket;
  EXPECT_EQ(socket.Connect("127.0.0.1", FreeLoopbackPort()), 1);
  EXPECT_NE(socket.LastError().find("refused"), std::string::npos) << socket.LastError();
  EXPECT_FALSE(socket.IsConnected());
  // The top-level name "invalid" is reserved and never resolves, so the failure comes from the
  // lookup and not from a connection attempt.
  EXPECT_EQ(socket.Connect("no-such-host.invalid", 25), 1);
  EXPECT_NE(socket.LastError().find("cannot resolve"), std::string::npos);
  EXPECT_EQ(socket.Close(), 0);
}

TEST(TimedMailSocket, APeerThatClosedEndsReadsAndSendsWithoutASignal) {
  ScriptedPeer peer({Accept(), Send("partial"), CloseConnection()});
  CTimedMailSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port()), 0);
  CBufferSink sink;
  // "partial" has no line feed, so it is never handed to the sink and the close ends the read with
  // 1.
  EXPECT_EQ(socket.ReceiveInto(sink), 1);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.ReceiveInto(sink), 1);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(socket.SendAll(big.data(), big.size()), 1);  // no SIGPIPE: the test goes on
}

}  // namespace
}  // namespace orvo::email
