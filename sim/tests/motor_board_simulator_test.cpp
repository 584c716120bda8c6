// The simulator served on its pseudo-terminal, driven by a plain terminal client written here
// (not by the driver), so these tests check the simulator on its own.
#include "sim/motor_board_simulator.h"

#include <termios.h>

#include <chrono>

#include <gtest/gtest.h>

#include "sim/tests/terminal_client.h"

namespace orvo::sim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::Request;
using testing::TerminalClient;

TEST(MotorBoardSimulator, AnswersOnItsPseudoTerminal) {
  platform::VirtualClock clock;
  auto simulator = MotorBoardSimulator::Start({{0, 1}, false, &clock});
  ASSERT_NE(simulator, nullptr);
  TerminalClient client(simulator->PortPath(), B38400);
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
  TerminalClient client(simulator->PortPath(), B38400);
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
  TerminalClient client(simulator->PortPath(), B2400);
  // 4 + 6 bytes of 10 bits at 2400 baud: 41.7 ms on the line.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Exchange(Request(0, wire::kGetVersion), 6).size(), 6u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 41ms);
}

}  // namespace
}  // namespace orvo::sim
