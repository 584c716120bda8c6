// The connection loop on real loopback sockets: framing, partial transfers, Stop, idle timers
// stepped by hand, and the server's and client's login over a socket driven by the test.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <numeric>
#include <thread>

#include "app/password_digest.h"
#include "platform/clock.h"
#include "platform/little_endian.h"
#include "remote/remote_client.h"
#include "remote/remote_server.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;
using platform::MessageKind;
using platform::UniqueFd;

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> data) { return {data.begin(), data.end()}; }

// No byte (and no end) arrives on the socket right now.
bool Quiet(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 50) == 0;
}

class RemoteConnectionTest : public ::testing::Test {
 protected:
  // Returns once the connection's loop runs: a packet from the peer has come through.
  void WaitRunning(SocketConnection& connection, int peer) {
    WriteBytes(peer, PacketBytes(RP_KEEPALIVE));
    ASSERT_TRUE(harness.PumpUntil([&] { return connection.GetReceiveQueueCount() == 1; }));
    connection.PopReceived();
  }

  RemoteHarness harness;
  ManualTickTimer timer;
};

TEST_F(RemoteConnectionTest, PacketsSplitByteByByteOrBatchedArriveWholeAndInOrder) {
  auto [peer, mine] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));
  const int on = 1;
  ::setsockopt(peer.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  const std::vector<std::vector<std::uint8_t>> datas = {Pattern(300, 1), {}, Pattern(5, 2), Pattern(70000, 3)};
  const std::uint32_t types[] = {RP_SPEECH, RP_RUN, RP_PLAY, RP_BEHAVIORS};
  std::vector<std::uint8_t> batch;
  for (std::size_t i = 0; i < datas.size(); ++i) {
    const auto bytes = PacketBytes(types[i], datas[i]);
    if (i == 0) {
      for (std::uint8_t byte : bytes) WriteBytes(peer.Get(), std::span(&byte, 1));
    } else {
      batch.insert(batch.end(), bytes.begin(), bytes.end());
    }
  }
  WriteBytes(peer.Get(), batch);

  ASSERT_TRUE(harness.PumpUntil([&] {
    return connection.GetReceiveQueueCount() == datas.size() && harness.Count(MessageKind::WM_RC_SERVER_PACKET) == 4;
  }));
  for (std::size_t i = 0; i < datas.size(); ++i) {
    auto packet = connection.PopReceived();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Type(), types[i]);
    EXPECT_EQ(Bytes(packet->Data()), datas[i]);
  }
  EXPECT_FALSE(connection.PopReceived());
  EXPECT_EQ(harness.Count(MessageKind::WM_RC_SERVER_PACKET), 4);
}

// A camera view or a detection list that still waits for the window is replaced by the newer
// one, which takes its place at the end of the queue; other packets keep their order.
TEST_F(RemoteConnectionTest, AViewOrDetectionListStillWaitingIsReplacedByTheNewerOne) {
  auto [peer, mine] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));
  const std::uint32_t superseded[] = {RP_VIEW_JPEG, RP_OBSTACLE_VIEW_RAW, RP_DETECTIONS};
  std::vector<std::uint8_t> batch;
  for (std::uint8_t i = 0; i < 10; ++i) {
    for (std::uint32_t type : superseded) {
      const auto bytes = PacketBytes(type, std::vector<std::uint8_t>(48, i));
      batch.insert(batch.end(), bytes.begin(), bytes.end());
    }
  }
  const auto position = PacketBytes(RP_POSITION, EncodePosition(1.0, 2.0));
  batch.insert(batch.end(), position.begin(), position.end());
  WriteBytes(peer.Get(), batch);

  ASSERT_TRUE(harness.PumpUntil([&] { return connection.GetReceiveQueueCount() == 4; }));
  for (std::uint32_t type : superseded) {
    auto packet = connection.PopReceived();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Type(), type);
    EXPECT_EQ(packet->Data()[0], 9) << "the newest of its kind";
  }
  EXPECT_EQ(connection.PopReceived()->Type(), RP_POSITION);
  EXPECT_FALSE(connection.PopReceived());
}

// A peer that sends faster than the window takes its packets: reading pauses while the queue
// is full and resumes as the window takes them; nothing is lost and the order is kept.
TEST_F(RemoteConnectionTest, ReceivedPacketsWaitingForTheWindowPauseReadingAndNothingIsLost) {
  auto [peer, mine] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));
  constexpr int kPackets = 400;  // 24 MB: more than the sockets' buffers hold
  std::thread writer([fd = peer.Get()] {
    try {
      for (int i = 0; i < kPackets; ++i) {
        WriteBytes(fd, PacketBytes(RP_FEATURES, std::vector<std::uint8_t>(60 * 1024, static_cast<std::uint8_t>(i))));
      }
    } catch (const std::exception&) {
      // the test gave up and closed the link
    }
  });
  bool ok = harness.PumpUntil([&] { return connection.GetReceiveQueueCount() >= kMaxWaitingPackets; });
  std::size_t most = 0;
  int next = 0;
  bool inOrder = true;
  ok = ok && harness.PumpUntil(
                 [&] {
                   most = std::max(most, connection.GetReceiveQueueCount());
                   if (auto packet = connection.PopReceived()) {
                     inOrder = inOrder && packet->Data()[0] == static_cast<std::uint8_t>(next);
                     ++next;
                   }
                   return next == kPackets;
                 },
                 std::chrono::seconds(120));
  if (!ok) ::shutdown(peer.Get(), SHUT_RDWR);
  writer.join();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(inOrder);
  EXPECT_LE(most, kMaxWaitingPackets);
}

TEST_F(RemoteConnectionTest, AZeroLengthPacketIsDeliveredWithItsHeader) {
  auto [peer, mine] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));
  WriteBytes(peer.Get(), PacketBytes(RP_RUN));
  ASSERT_TRUE(harness.PumpUntil([&] { return connection.GetReceiveQueueCount() == 1; }));
  EXPECT_EQ(connection.PopReceived()->Length(), 0u);
}

TEST_F(RemoteConnectionTest, ALargePacketThroughASmallSendBufferIsFollowedByTheNextInOrder) {
  auto [mine, peer] = LoopbackPair();
  const int small = 32 * 1024;
  ::setsockopt(mine.Get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));

  const auto big = Pattern(8 << 20, 7);
  const auto tail = Pattern(10, 8);
  connection.Send(RP_VIEW_JPEG, big);
  connection.Send(RP_POSITION, tail);
  // A slow reader, 4 KiB at a time: the sender's buffer fills and its sends stop part-way.
  ASSERT_TRUE(harness.PumpUntil([&] { return connection.GetSendQueueCount() == 2; }));
  auto expected = PacketBytes(RP_VIEW_JPEG, big);
  const auto second = PacketBytes(RP_POSITION, tail);
  expected.insert(expected.end(), second.begin(), second.end());
  std::vector<std::uint8_t> got;
  std::uint8_t chunk[4096];
  while (got.size() < expected.size()) {
    const ssize_t n = ::recv(peer.Get(), chunk, sizeof chunk, 0);
    ASSERT_GT(n, 0);
    got.insert(got.end(), chunk, chunk + n);
  }
  EXPECT_TRUE(got == expected);
  // The connection thread takes the packet off its queue after the last bytes went out, which
  // the reader may see first.
  EXPECT_TRUE(harness.PumpUntil([&] { return connection.GetSendQueueCount() == 0; }));
}

TEST_F(RemoteConnectionTest, StopMidTransferEmptiesBothQueues) {
  auto [mine, peer] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));
  WriteBytes(peer.Get(), PacketBytes(RP_RUN));
  ASSERT_TRUE(harness.PumpUntil([&] { return connection.GetReceiveQueueCount() == 1; }));
  // Half a packet in, more than the socket takes out: both directions stand mid-packet.
  const auto half = PacketBytes(RP_SPEECH, Pattern(100, 1));
  WriteBytes(peer.Get(), std::span(half).first(50));
  connection.Send(RP_VIEW_JPEG, Pattern(8 << 20, 2));
  connection.Send(RP_VIEW_JPEG, Pattern(100, 3));
  connection.Stop();
  EXPECT_EQ(connection.GetSendQueueCount(), 0u);
  EXPECT_EQ(connection.GetReceiveQueueCount(), 0u);
}

TEST_F(RemoteConnectionTest, TheLoopEndsAsLostWhenThePeerStopsReading) {
  auto [mine, peer] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.Open(std::move(mine));
  for (int i = 0; i < 9; ++i) connection.Send(RP_IMAGE, Pattern(8 << 20, i));
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) == 1; }));
  EXPECT_TRUE(harness.Logged("stopped reading"));
  EXPECT_EQ(connection.State(), CRemoteConnection::kIdle);
}

TEST_F(RemoteConnectionTest, IdleTimersFireAfterTheirReloadOfSilentTicksAndTrafficReloadsThem) {
  auto [peer, mine] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.SetSendIdleTimer(true, 5);
  connection.SetReceiveIdleTimer(true, 15);
  connection.Open(std::move(mine));
  WaitRunning(connection, peer.Get());
  std::vector<std::intptr_t> bits;  // per tick, what the tick message said (0: none)
  auto tick = [&] {
    const std::size_t before = harness.Messages().size();
    connection.Tick();
    harness.Dispatcher().PumpMessages();
    bits.push_back(harness.Messages().size() > before ? harness.Messages().back().lParam : 0);
  };
  for (int i = 0; i < 15; ++i) tick();
  const std::vector<std::intptr_t> expected = {0, 0, 0, 0, kSendIdleBit, 0, 0, 0, 0, kSendIdleBit,
                                               0, 0, 0, 0, kSendIdleBit | kReceiveIdleBit};
  EXPECT_EQ(bits, expected);

  // A packet from the peer reloads the receive timer; one sent reloads the send timer.
  connection.SetSendIdleTimer(false, 5);
  bits.clear();
  for (int i = 0; i < 10; ++i) tick();
  WriteBytes(peer.Get(), PacketBytes(RP_KEEPALIVE));
  ASSERT_TRUE(harness.PumpUntil([&] { return connection.GetReceiveQueueCount() == 1; }));
  for (int i = 0; i < 15; ++i) tick();
  EXPECT_EQ(std::count(bits.begin(), bits.end(), kReceiveIdleBit), 1);
  EXPECT_EQ(bits.back(), kReceiveIdleBit);
  EXPECT_EQ(harness.Messages().back().wParam, connection.RunNumber());
}

TEST_F(RemoteConnectionTest, AnEstablishedPeerSilentForTheLimitIsALostLink) {
  auto [peer, mine] = LoopbackPair();
  SocketConnection connection(harness.Dispatcher(), &timer);
  connection.SetSilenceLimit(100);
  connection.Open(std::move(mine));
  WaitRunning(connection, peer.Get());
  for (int i = 0; i < 99; ++i) connection.Tick();
  EXPECT_TRUE(Quiet(peer.Get()));
  connection.Tick();
  EXPECT_TRUE(PeerCloses(peer.Get()));
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) == 1; }));
  EXPECT_TRUE(harness.Logged("silent too long"));
}

TEST_F(RemoteConnectionTest, EachRunsMessagesCarryItsOwnNumber) {
  SocketConnection connection(harness.Dispatcher(), &timer);
  auto first = LoopbackPair();
  connection.Open(std::move(first.second));
  const std::intptr_t firstRun = connection.RunNumber();
  first.first.Close();
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) == 1; }));
  auto second = LoopbackPair();
  connection.Open(std::move(second.second));
  second.first.Close();
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) == 2; }));
  EXPECT_EQ(harness.Messages()[0].wParam, firstRun);
  EXPECT_EQ(harness.Messages()[1].wParam, connection.RunNumber());
  EXPECT_NE(firstRun, connection.RunNumber());
}

// The robot's server against a controlling PC played by the test.
class RemoteServerTest : public RemoteConnectionTest {
 protected:
  void StartServer(const std::string& digest) {
    server.Listen(0, digest);
    ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));
  }
  UniqueFd LogIn(const std::string& text) {
    UniqueFd fd = ConnectLoopback(server.ListeningPort());
    WriteBytes(fd.Get(), PacketBytes(RP_LOGIN, EncodeText(text)));
    return fd;
  }
  // Ticks until the server's refusal (or anything) can be read; the number of ticks.
  int TicksUntilAnswer(int fd, int limit) {
    for (int ticks = 1; ticks <= limit; ++ticks) {
      server.Tick();
      if (!Quiet(fd)) return ticks;
    }
    return -1;
  }

  std::size_t CountLogged(const std::string& text) const { return harness.CountLogged(text); }

  const std::string digest = DigestPassword("secret");
  platform::VirtualClock logClock;  // of the log's rate
  CRemoteServer server{harness.Dispatcher(), &timer, {}, &logClock};
};

TEST_F(RemoteServerTest, TheRightDigestLogsInAndLaterPacketsAreQueued) {
  StartServer(digest);
  UniqueFd fd = LogIn("20 " + digest);
  const auto reply = ReadPacket(fd.Get());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->first, RP_LOGIN_ACCEPTED);
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CONNECTED) == 1; }));
  EXPECT_EQ(server.State(), CRemoteConnection::kEstablished);
  WriteBytes(fd.Get(), PacketBytes(RP_DRIVE, EncodeU32(4)));
  ASSERT_TRUE(harness.PumpUntil([&] { return server.GetReceiveQueueCount() == 1; }));
  EXPECT_EQ(server.PopReceived()->Type(), RP_DRIVE);
  EXPECT_TRUE(harness.Logged("Remote control password verified, remote control established"));

  // While it is served nobody else can connect.
  UniqueFd second(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(server.ListeningPort());
  EXPECT_NE(::connect(second.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

TEST_F(RemoteServerTest, RefusalsComeAfterAGrowingDelayAndTheLinkClosesGracefully) {
  StartServer(digest);
  for (int expectedTicks : {10, 20, 40}) {
    const std::size_t refusals = CountLogged("Incorrect remote control password");
    UniqueFd fd = LogIn("20 0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(harness.PumpUntil([&] { return CountLogged("Incorrect remote control password") > refusals; }));
    EXPECT_EQ(TicksUntilAnswer(fd.Get(), 100), expectedTicks);
    const auto reply = ReadPacket(fd.Get());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->first, RP_LOGIN_BAD_PASSWORD);
    EXPECT_TRUE(PeerCloses(fd.Get()));  // shut down for writing after the refusal
    fd.Close();
    ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));
  }
  // The right password still gets in, and clears the address's record.
  UniqueFd fd = LogIn("20 " + digest);
  const auto reply = ReadPacket(fd.Get());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->first, RP_LOGIN_ACCEPTED);
}

TEST_F(RemoteServerTest, LoginHeadersOfFortyBytesAreReadAndLongerOnesClose) {
  StartServer(digest);
  UniqueFd ok = LogIn("20 " + std::string(36, 'x'));  // 40 bytes with the NUL
  ASSERT_TRUE(harness.PumpUntil([&] { return CountLogged("Incorrect remote control password") == 1; }));
  EXPECT_EQ(TicksUntilAnswer(ok.Get(), 20), 10);
  EXPECT_EQ(ReadPacket(ok.Get())->first, RP_LOGIN_BAD_PASSWORD);
  ok.Close();
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Remote control host terminated connection"); }));
  ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));

  UniqueFd tooLong = LogIn("20 " + std::string(37, 'x'));
  EXPECT_TRUE(PeerCloses(tooLong.Get()));
  EXPECT_TRUE(harness.Logged("Received a malformed login packet."));
}

TEST_F(RemoteServerTest, AHostThatDoesNotLogInInTimeIsClosed) {
  StartServer(digest);
  UniqueFd fd = ConnectLoopback(server.ListeningPort());
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Incoming remote control connection request"); }));
  for (int i = 0; i < 99; ++i) server.Tick();
  EXPECT_TRUE(Quiet(fd.Get()));
  server.Tick();
  EXPECT_TRUE(PeerCloses(fd.Get()));
  EXPECT_TRUE(harness.Logged("did not log in in time"));
}

// A host that floods packets without ever logging in is closed at its login deadline all the
// same, however fast it sends, and its packets cost the log a few lines: the first few, one
// saying the rest are counted, and their count when it has left.
TEST_F(RemoteServerTest, AFloodBeforeLoginEndsAtTheDeadlineWithABoundedLog) {
  StartServer(digest);
  UniqueFd fd = ConnectLoopback(server.ListeningPort());
  std::atomic<bool> refused{false};
  std::thread flooder([&] {
    std::vector<std::uint8_t> block;
    const auto packet = PacketBytes(RP_KEEPALIVE);
    for (int i = 0; i < 8192; ++i) block.insert(block.end(), packet.begin(), packet.end());
    while (::send(fd.Get(), block.data(), block.size(), MSG_NOSIGNAL) > 0) {
    }
    refused.store(true);
  });
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Expected remote control login"); }));
  for (int i = 0; i < 100; ++i) server.Tick();
  const bool closed = harness.PumpUntil([&] { return refused.load(); });
  if (!closed) ::shutdown(fd.Get(), SHUT_RDWR);  // lets the flooder end
  flooder.join();
  ASSERT_TRUE(closed) << "the flood outlived the login deadline";
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Remote control host terminated connection"); }));
  EXPECT_TRUE(harness.Logged("did not log in in time"));
  EXPECT_EQ(CountLogged("Expected remote control login, but received an incorrect packet type"), 5u);
  EXPECT_EQ(CountLogged("before its login than are logged; the rest are counted"), 1u);
  EXPECT_EQ(CountLogged("packets of the remote control host before its login were not logged"), 1u);
}

// While other hosts squat (connect and stay silent), dribble (send a login a byte at a time)
// and guess (a wrong password on a new connection each time), the owner's right login gets in
// within 2 s of the server's time; the guesses are checked within one budget for all hosts.
TEST_F(RemoteServerTest, TheOwnerGetsInWhileOthersSquatDribbleAndGuess) {
  StartServer(digest);
  const auto arrivals = [&] { return CountLogged("Incoming remote control connection request"); };
  std::vector<UniqueFd> others;
  for (std::size_t i = 0; i < kMaxPendingHosts; ++i) others.push_back(ConnectLoopback(server.ListeningPort()));
  others.push_back(ConnectLoopback(server.ListeningPort()));
  const auto login = PacketBytes(RP_LOGIN, EncodeText("20 " + digest));
  WriteBytes(others.back().Get(), std::span(login).first(3));
  for (int i = 0; i < 20; ++i) others.push_back(LogIn("20 0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(harness.PumpUntil([&] { return arrivals() == others.size(); }));

  UniqueFd owner = LogIn("20 " + digest);
  ASSERT_TRUE(harness.PumpUntil([&] { return arrivals() == others.size() + 1; }));
  int ticks = 0;
  while (Quiet(owner.Get()) && ticks < 20) {
    server.Tick();
    ++ticks;
  }
  const auto reply = ReadPacket(owner.Get(), std::chrono::seconds(1));
  ASSERT_TRUE(reply) << "no answer after " << ticks << " ticks";
  EXPECT_EQ(reply->first, RP_LOGIN_ACCEPTED);
  ASSERT_TRUE(harness.PumpUntil([&] { return server.State() == CRemoteConnection::kEstablished; }));
  const std::size_t checks = kLoginCheckBurst + (ticks * kLoginChecksPerSecond + 9) / 10;
  EXPECT_LE(CountLogged("Incorrect remote control password"), checks);
  // The others were let go: one controller at a time.
  for (const UniqueFd& other : others) EXPECT_TRUE(PeerCloses(other.Get()));
}

TEST_F(RemoteServerTest, AnOversizedPacketAfterLoginClosesTheLink) {
  StartServer(digest);
  UniqueFd fd = LogIn("20 " + digest);
  ASSERT_EQ(ReadPacket(fd.Get())->first, RP_LOGIN_ACCEPTED);
  WriteBytes(fd.Get(), PacketBytes(RP_DRIVE, Pattern(5, 1)));
  EXPECT_TRUE(PeerCloses(fd.Get()));
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) == 1; }));
  EXPECT_TRUE(harness.Logged("oversized remote control packet of type 12"));
}

TEST_F(RemoteServerTest, LogoutListensAgainOnTheSamePort) {
  StartServer(digest);
  const std::uint16_t port = server.ListeningPort();
  UniqueFd fd = LogIn("20 " + digest);
  ASSERT_EQ(ReadPacket(fd.Get())->first, RP_LOGIN_ACCEPTED);
  server.Logout();
  ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));
  EXPECT_EQ(server.ListeningPort(), port);
  EXPECT_TRUE(harness.Logged("Remote control host has logged out"));
  EXPECT_EQ(harness.Count(MessageKind::WM_RC_SERVER_CLOSED), 0);
}

// A host that logs out and leaves at once: its packets not yet handled when the next host logs
// in belong to nobody and must not reach the next host's session (its logout would end it).
TEST_F(RemoteServerTest, PacketsOfAHostThatLeftNeverReachTheNextHost) {
  StartServer(digest);
  UniqueFd first = LogIn("20 " + digest);
  ASSERT_EQ(ReadPacket(first.Get())->first, RP_LOGIN_ACCEPTED);
  WriteBytes(first.Get(), PacketBytes(RP_LOGOUT));
  first.Close();
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Remote control host terminated connection"); }));
  ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));
  UniqueFd second = LogIn("20 " + digest);
  ASSERT_EQ(ReadPacket(second.Get())->first, RP_LOGIN_ACCEPTED);
  WriteBytes(second.Get(), PacketBytes(RP_DRIVE, EncodeU32(4)));
  ASSERT_TRUE(harness.PumpUntil([&] { return server.GetReceiveQueueCount() >= 1; }));
  std::vector<std::uint32_t> types;
  while (auto packet = server.PopReceived()) types.push_back(packet->Type());
  EXPECT_EQ(types, std::vector<std::uint32_t>{RP_DRIVE});
}

// The closed message tells how each link ended: only a logged-in controller's counts as lost.
TEST_F(RemoteServerTest, TheClosedMessageTellsHowTheLinkEnded) {
  StartServer(digest);
  struct Row {
    const char* what;
    const char* login;  // null: none
    bool logout;
    std::intptr_t end;
  };
  const Row rows[] = {
      {"no login", nullptr, false, kLinkNeverLoggedIn},
      {"refused", "20 0123456789abcdef0123456789abcdef", false, kLinkNeverLoggedIn},
      {"logged in", "20 ", false, kLinkLost},
      {"logged out", "20 ", true, kLinkLoggedOut},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));
    const int closed = harness.Count(MessageKind::WM_RC_SERVER_CLOSED);
    UniqueFd fd = ConnectLoopback(server.ListeningPort());
    if (row.login != nullptr) {
      const std::string text = std::string(row.login) + (std::string(row.login) == "20 " ? digest : "");
      WriteBytes(fd.Get(), PacketBytes(RP_LOGIN, EncodeText(text)));
      if (row.end != kLinkNeverLoggedIn) ASSERT_EQ(ReadPacket(fd.Get())->first, RP_LOGIN_ACCEPTED);
    }
    if (row.logout) WriteBytes(fd.Get(), PacketBytes(RP_LOGOUT));
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Incoming remote control connection request"); }));
    fd.Close();
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) > closed; }));
    EXPECT_EQ(harness.Messages().back().lParam, row.end);
  }
}

// Nothing of one link reaches the next: what the host sent and the window did not take is
// dropped with the link, nothing is queued while no host is logged in, and an answer to a
// packet of a link that ended goes nowhere, even once the next host has logged in.
TEST_F(RemoteServerTest, NothingOfALinkReachesTheNext) {
  StartServer(digest);
  UniqueFd first = LogIn("20 " + digest);
  ASSERT_EQ(ReadPacket(first.Get())->first, RP_LOGIN_ACCEPTED);
  WriteBytes(first.Get(), PacketBytes(RP_SETTINGS_REQUEST));
  WriteBytes(first.Get(), PacketBytes(RP_FEATURES_REQUEST, EncodeU32(0)));
  ASSERT_TRUE(harness.PumpUntil([&] { return server.GetReceiveQueueCount() == 2; }));
  const std::unique_ptr<CRemotePacket> request = server.PopReceived();  // being handled
  first.Close();
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_SERVER_CLOSED) == 1; }));
  EXPECT_EQ(server.GetReceiveQueueCount(), 0u);
  EXPECT_FALSE(server.Reply(*request, RP_SETTINGS_END));
  EXPECT_FALSE(server.Send(RP_LOG_LINE, EncodeText("between links")));
  EXPECT_EQ(server.GetSendQueueCount(), 0u);

  ASSERT_TRUE(server.WaitListening(std::chrono::seconds(20)));
  UniqueFd second = ConnectLoopback(server.ListeningPort());
  ASSERT_TRUE(harness.PumpUntil([&] { return CountLogged("Incoming remote control connection request") == 2; }));
  EXPECT_FALSE(server.Send(RP_VOICE_NAME, EncodeText("before login")));
  EXPECT_FALSE(server.Reply(*request, RP_SETTINGS_END));
  EXPECT_TRUE(Quiet(second.Get()));
  WriteBytes(second.Get(), PacketBytes(RP_LOGIN, EncodeText("20 " + digest)));
  ASSERT_EQ(ReadPacket(second.Get())->first, RP_LOGIN_ACCEPTED);
  ASSERT_TRUE(harness.PumpUntil([&] { return server.State() == CRemoteConnection::kEstablished; }));
  EXPECT_FALSE(server.Reply(*request, RP_SETTINGS_END));
  WriteBytes(second.Get(), PacketBytes(RP_SETTINGS_REQUEST));
  ASSERT_TRUE(harness.PumpUntil([&] { return server.GetReceiveQueueCount() == 1; }));
  EXPECT_TRUE(server.Reply(*server.PopReceived(), RP_SETTINGS_END));
  const auto answer = ReadPacket(second.Get());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, RP_SETTINGS_END);
}

// The controlling PC's client against a robot played by the test.
class RemoteClientTest : public RemoteConnectionTest {
 protected:
  CRemoteClient client{harness.Dispatcher(), &timer};
  bool Closed() { return harness.Count(MessageKind::WM_RC_CLIENT_CLOSED) > 0; }
};

std::pair<UniqueFd, std::uint16_t> Listener(int backlog) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (backlog >= 0) ::listen(fd.Get(), backlog);
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size);
  return {std::move(fd), ntohs(address.sin_port)};
}

TEST_F(RemoteClientTest, ConnectFailuresGiveTheirSocketErrorNumbers) {
  auto [bound, port] = Listener(-1);  // bound, not listening: refused
  client.Connect(port, "127.0.0.1", "d");
  ASSERT_TRUE(harness.PumpUntil([&] { return Closed(); }));
  EXPECT_EQ(client.ConnectError(), kErrorConnectionRefused);
  EXPECT_STREQ(ConnectErrorText(client.ConnectError()), "The connection was refused by the remote system.");

  for (const char* address : {"127.0.0", "localhost", ""}) {
    client.Connect(port, address, "d");
    const int before = harness.Count(MessageKind::WM_RC_CLIENT_CLOSED);
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.Count(MessageKind::WM_RC_CLIENT_CLOSED) > before; }));
    EXPECT_EQ(client.ConnectError(), kErrorIllegalAddress) << address;
  }
  EXPECT_STREQ(ConnectErrorText(kErrorIllegalAddress), "Illegal address.");
  EXPECT_STREQ(ConnectErrorText(12345), "");
}

TEST_F(RemoteClientTest, TheLoginGoesFirstAndARefusalEndsTheAttemptWithOneClosedMessage) {
  auto [listener, port] = Listener(1);
  client.Connect(port, "127.0.0.1", "abc");
  UniqueFd robot(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  const auto login = ReadPacket(robot.Get());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->first, RP_LOGIN);
  EXPECT_EQ(DecodeText(login->second), "20 abc");
  WriteBytes(robot.Get(), PacketBytes(RP_LOGIN_VERSION_MISMATCH));
  EXPECT_TRUE(PeerCloses(robot.Get()));
  ASSERT_TRUE(harness.PumpUntil([&] { return Closed() && client.HasEnded(); }));
  harness.Dispatcher().PumpMessages();
  EXPECT_EQ(harness.Count(MessageKind::WM_RC_CLIENT_CLOSED), 1);
  EXPECT_EQ(client.Refusal(), RP_LOGIN_VERSION_MISMATCH);
  EXPECT_EQ(client.State(), CRemoteConnection::kIdle);
}

TEST_F(RemoteClientTest, AnAcceptedLoginEstablishesTheLink) {
  auto [listener, port] = Listener(1);
  client.Connect(port, "127.0.0.1", "abc");
  UniqueFd robot(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(ReadPacket(robot.Get()));
  WriteBytes(robot.Get(), PacketBytes(RP_LOGIN_ACCEPTED));
  WriteBytes(robot.Get(), PacketBytes(RP_POSITION, EncodePosition(1, 2)));
  // The packet can be queued before the connected message has been pumped: wait for both.
  ASSERT_TRUE(harness.PumpUntil([&] {
    return client.GetReceiveQueueCount() == 1 && harness.Count(MessageKind::WM_RC_CLIENT_CONNECTED) == 1;
  }));
  EXPECT_EQ(client.State(), CRemoteConnection::kEstablished);
  EXPECT_EQ(client.PopReceived()->Type(), RP_POSITION);
}

TEST_F(RemoteClientTest, NoAnswerWithinTheConnectTimeOutGives10060) {
  // A listener whose queue is full drops further connection requests unanswered.
  auto [listener, port] = Listener(0);
  UniqueFd filler = ConnectLoopback(port);
  UniqueFd filler2(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ::connect(filler2.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  client.SetConnectTimeout(std::chrono::milliseconds(300));
  client.Connect(port, "127.0.0.1", "abc");
  ASSERT_TRUE(harness.PumpUntil([&] { return Closed(); }));
  EXPECT_EQ(client.ConnectError(), kErrorTimedOut);
}

}  // namespace
}  // namespace orvo::remote
