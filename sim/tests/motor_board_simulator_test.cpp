// The simulator served on its pseudo-terminal, driven by a plain terminal client written here
// (not by the driver), so these tests check the simulator on its own.
#include "sim/motor_board_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

namespace orvo::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Request(int address, std::uint8_t opcode) {
  Bytes bytes{static_cast<std::uint8_t>(address), 0, 0, opcode};
  bytes[1] = wire::ChecksumByte(bytes);
  return bytes;
}

class Client {
 public:
  Client(const std::string& path, speed_t speed) {
    m_fd = platform::UniqueFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios t{};
    tcgetattr(m_fd.Get(), &t);
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    tcsetattr(m_fd.Get(), TCSANOW, &t);
  }

  // Sends the request and reads `count` bytes (fewer when they do not come within `wait`).
  Bytes Exchange(const Bytes& request, std::size_t count, std::chrono::milliseconds wait = 2s) {
    EXPECT_EQ(::write(m_fd.Get(), request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    Bytes reply;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (reply.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_fd.Get(), POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      std::uint8_t byte;
      if (::read(m_fd.Get(), &byte, 1) == 1) reply.push_back(byte);
    }
    return reply;
  }

 private:
  platform::UniqueFd m_fd;
};

TEST(MotorBoardSimulator, AnswersOnItsPseudoTerminal) {
  platform::VirtualClock clock;
  auto simulator = MotorBoardSimulator::Start({{0, 1}, false, &clock});
  ASSERT_NE(simulator, nullptr);
  Client client(simulator->PortPath(), B38400);
  const Bytes reply = client.Exchange(Request(1, wire::kGetSignalStatus), 4);
  EXPECT_EQ(reply, (Bytes{0x00, 0x9C, 0x04, 0x60}));
  EXPECT_TRUE(simulator->WaitForReplies(1, 5s));

  const auto line = simulator->Line();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->baud, 38400);
  EXPECT_TRUE(line->raw);
  EXPECT_EQ(line->BitsPerByte(), 10);
}

TEST(MotorBoardSimulator, SilentBoardsAndLateReplies) {
  auto simulator = MotorBoardSimulator::Start({});
  ASSERT_NE(simulator, nullptr);
  Client client(simulator->PortPath(), B38400);
  EXPECT_TRUE(client.Exchange(Request(5, wire::kGetVersion), 6, 50ms).empty());
  simulator->Bus().InjectFault({FaultKind::LateReply, 0, std::nullopt, 1, 60});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Exchange(Request(0, wire::kGetVersion), 6).size(), 6u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  EXPECT_TRUE(simulator->WaitForReplies(1, 5s));
  EXPECT_EQ(simulator->RepliesSent(), 1u);
}

TEST(MotorBoardSimulator, WireTimeFollowsTheBaudRateTheClientSet) {
  auto simulator = MotorBoardSimulator::Start({{0}, true, nullptr});
  ASSERT_NE(simulator, nullptr);
  Client client(simulator->PortPath(), B2400);
  // 4 + 6 bytes of 10 bits at 2400 baud: 41.7 ms on the line.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Exchange(Request(0, wire::kGetVersion), 6).size(), 6u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 41ms);
}

}  // namespace
}  // namespace orvo::sim
