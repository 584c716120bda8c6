/*
 * Sends hand-built request frames to a bus with boards 0 and 1 and checks the reply bytes, the
 * state the boards keep and the command log. Request builds a frame with its checksum, and
 * ReplyWords checks a good reply and unpacks its words. Time moves only when a test advances the
 * virtual clock, so positions, speeds and battery readings can be compared exactly.
 */
#include "sim/board_bus.h"

#include <gtest/gtest.h>

namespace orvo::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;

Bytes Request(int address, std::uint8_t opcode, const Words& data = {}, std::uint8_t axis = 0) {
  Bytes bytes{static_cast<std::uint8_t>(address), 0, axis, opcode};
  for (const std::uint16_t word : data) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word));
  }
  // The checksum is computed while its own byte is still 0 and put in last, so it covers the data
  // words too.
  bytes[1] = wire::ChecksumByte(bytes);
  return bytes;
}

// The reply words of a good reply; fails the test on anything else.
Words ReplyWords(const BusReply& reply) {
  // An EXPECT does not stop the function; on an empty reply it is at(0) below that throws and ends
  // the test.
  EXPECT_GE(reply.bytes.size(), 2u);
  EXPECT_EQ(wire::SumOfBytes(reply.bytes), 0);
  EXPECT_EQ(reply.bytes.at(0), wire::kStatusOk);
  Words words;
  // The words start after the status and checksum bytes, high byte first.
  for (std::size_t i = 2; i + 1 < reply.bytes.size(); i += 2) {
    words.push_back(static_cast<std::uint16_t>(reply.bytes[i] << 8 | reply.bytes[i + 1]));
  }
  return words;
}

class BoardBusTest : public ::testing::Test {
 protected:
  platform::VirtualClock m_clock{1000};
  // Declared after the clock because members are built in order and the bus is given the clock.
  BoardBus m_bus{{0, 1}, m_clock};
};

TEST_F(BoardBusTest, BoardsAnswerByAddress) {
  // Only the major number differs from the default, so board 1 answers 0x0035 and board 0 still
  // 0x0025, which shows that each board has its own version.
  wire::Version version;
  version.major = 3;
  m_bus.SetVersion(1, version);
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(1, wire::kGetVersion))), (Words{0x1210, 0x0035}));
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetVersion))), (Words{0x1210, 0x0025}));
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetSignalStatus))), Words{0x0420});
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(1, wire::kGetSignalStatus))), Words{0x0460});
  EXPECT_TRUE(m_bus.Handle(Request(2, wire::kGetVersion)).bytes.empty());  // nobody there
  // 0x21 & 0x1F is 1, so board 1 answers with status, checksum and two words: 6 bytes. The log
  // below records the address as 1 as well.
  EXPECT_EQ(m_bus.Handle(Request(0x21, wire::kGetVersion)).bytes.size(), 6u);  // low 5 bits

  const auto log = m_bus.CommandLog();
  // The request to the missing board 2 is logged too, marked as unanswered.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4].address, 2);
  EXPECT_FALSE(log[4].answered);
  EXPECT_EQ(log[5].address, 1);
}

struct RefusalCase {
  const char* name;
  Bytes request;
  std::uint8_t status;
};

TEST_F(BoardBusTest, RefusedRequestsGetAStatusOnlyReply) {
  Bytes badChecksum = Request(0, wire::kGetVersion);
  // Flipping one bit of the checksum byte leaves the command itself intact, so the checksum is the
  // only reason to refuse it.
  badChecksum[1] ^= 0x40;
  const RefusalCase cases[] = {
      {"bad checksum", badChecksum, wire::kStatusChecksum},
      {"unknown opcode", Request(0, 0x02), wire::kStatusInvalidInstruction},
      {"axis 1", Request(0, wire::kUpdate, {}, 1), wire::kStatusInvalidAxis},
      {"data word missing", Request(0, wire::kSetVelocity, {1}), wire::kStatusInvalidParameter},
      {"analog channel 8", Request(0, wire::kReadAnalog, {8}), wire::kStatusInvalidParameter},
      {"I/O address 1", Request(0, wire::kReadIO, {1}), wire::kStatusInvalidParameter},
  };
  for (const auto& c : cases) {
    const BusReply reply = m_bus.Handle(c.request);
    // ASSERT ends the test here, so the status byte below is never read from an empty reply.
    ASSERT_EQ(reply.bytes.size(), 2u) << c.name;
    EXPECT_EQ(reply.bytes[0], c.status) << c.name;
    EXPECT_EQ(wire::SumOfBytes(reply.bytes), 0) << c.name;
  }
}

TEST_F(BoardBusTest, DigitalAndAnalogInputsAndOutputs) {
  m_bus.SetDigitalInputs(0, 0x0D0A);
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kReadIO, {0}))), Words{0x0D0A});
  // Called for its checks alone: a write is answered with a good status and no words.
  ReplyWords(m_bus.Handle(Request(0, wire::kWriteIO, {0, 0x1311})));
  EXPECT_EQ(m_bus.DigitalOutputs(0), 0x1311);
  EXPECT_EQ(m_bus.DigitalOutputs(1), 0);
  // No board has address 5, which gives nullopt, unlike board 1 with its outputs at 0.
  EXPECT_EQ(m_bus.DigitalOutputs(5), std::nullopt);

  m_bus.SetAnalog(1, 3, 777);
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(1, wire::kReadAnalog, {3}))), Words{777});
  // Channels run from 0 to 7, so setting channel 8 is turned down.
  EXPECT_FALSE(m_bus.SetAnalog(1, 8, 1));
}

TEST_F(BoardBusTest, BatteryOnChannelSevenFollowsItsModel) {
  // The ramp starts now, at 1000 ms, so 500 ms later it has fallen by half a volt, to 12.5.
  m_bus.SetBattery(1, BatteryModel::Ramp(13.0, -1.0));
  m_clock.AdvanceMs(500);
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(1, wire::kReadAnalog, {7}))),
            Words{BatteryModel::ChannelReading(12.5)});
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kReadAnalog, {7}))),
            Words{BatteryModel::ChannelReading(12.6)});  // the default
}

TEST_F(BoardBusTest, ResetRestoresPowerOnStateAndIsReported) {
  ReplyWords(m_bus.Handle(Request(0, wire::kSetProfileMode, {1})));
  ReplyWords(m_bus.Handle(Request(0, wire::kSetLimitSwitchMode, {3})));
  // The update makes profile mode 1 active; without it the active mode would be 0 anyway and the
  // check after the reset would prove nothing.
  ReplyWords(m_bus.Handle(Request(0, wire::kUpdate)));
  ReplyWords(m_bus.Handle(Request(0, wire::kReset)));
  EXPECT_EQ(m_bus.Axis(0)->active.profileMode, 0);
  EXPECT_EQ(m_bus.LimitSwitchMode(0), 0);
  // 1 is the status that reports a reset. Reading it clears it, so the second read gives 0, and
  // board 1 was not reset at all.
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetHostIOError))), Words{1});
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetHostIOError))), Words{0});  // cleared
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(1, wire::kGetHostIOError))), Words{0});
}

TEST_F(BoardBusTest, SettingsCommandsAreStored) {
  ReplyWords(m_bus.Handle(Request(1, wire::kSetBreakpoint, {0, 0x010A})));
  // The first word is the breakpoint id; the other two are the value, high word first: 0x0040 and
  // 0x0003 give 0x400003.
  ReplyWords(m_bus.Handle(Request(1, wire::kSetBreakpointValue, {0, 0x0040, 0x0003})));
  EXPECT_EQ(m_bus.BreakpointOf(1, 0)->setup, 0x010A);
  EXPECT_EQ(m_bus.BreakpointOf(1, 0)->value, 0x400003u);
  ReplyWords(m_bus.Handle(Request(1, wire::kSetMotorCommand, {0xC568})));  // -15000
  EXPECT_EQ(m_bus.Axis(1)->buffered.motorCommand, -15000);
  // The command waits in the buffered registers, since no update has been sent.
  EXPECT_EQ(m_bus.Axis(1)->active.motorCommand, 0);
}

TEST_F(BoardBusTest, VelocityProfileOverTheWireLatchedByUpdate) {
  // 1 count/cycle^2 up to 20 counts/cycle.
  ReplyWords(m_bus.Handle(Request(0, wire::kSetProfileMode, {1})));
  // Accelerations and velocities carry whole counts in the high word and 65536ths in the low word,
  // so {1, 0} is exactly 1. Positions are plain 32-bit counts.
  ReplyWords(m_bus.Handle(Request(0, wire::kSetAcceleration, {1, 0})));
  ReplyWords(m_bus.Handle(Request(0, wire::kSetDeceleration, {1, 0})));
  ReplyWords(m_bus.Handle(Request(0, wire::kSetVelocity, {20, 0})));
  // The settings have no effect before the update: 30 ms pass and the commanded velocity is still
  // 0.
  m_clock.AdvanceMs(30);
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetCommandedVelocity))), (Words{0, 0}));
  ReplyWords(m_bus.Handle(Request(0, wire::kUpdate)));
  m_clock.AdvanceMs(3);  // 20 cycles: 1+2+...+20
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetCommandedVelocity))), (Words{20, 0}));
  // Each cycle raises the velocity before adding it to the position, so the first cycle already
  // moves 1 count and the sum is 20 * 21 / 2 = 210.
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetCommandedPosition))), (Words{0, 210}));
  // Negative velocities travel as two's complement, high word first.
  ReplyWords(m_bus.Handle(Request(0, wire::kSetVelocity, {0xFFFF, 0x0000})));
  ReplyWords(m_bus.Handle(Request(0, wire::kUpdate)));
  // Going from 20 to -1 at 1 count/cycle^2 takes 21 cycles, so after 40 the velocity has settled.
  m_clock.AdvanceMs(6);  // 40 cycles: down to -1 count/cycle
  EXPECT_EQ(ReplyWords(m_bus.Handle(Request(0, wire::kGetCommandedVelocity))),
            (Words{0xFFFF, 0x0000}));
}

struct FaultCase {
  const char* name;
  FaultKind kind;
  // Its meaning depends on the kind: bytes cut off, bytes added, the status to send, or the delay
  // in milliseconds.
  int value;
  std::size_t replySize;  // 0: nothing sent
  bool checksumOk;
  int delayMs;
};

// An undamaged analog reply has 4 bytes (status, checksum and one word), and the sizes in the
// table are measured against that.
TEST_F(BoardBusTest, FaultsDamageTheReply) {
  const FaultCase cases[] = {
      {"bad checksum", FaultKind::BadChecksum, 0, 4, false, 0},
      {"no reply", FaultKind::NoReply, 0, 0, true, 0},
      {"truncated", FaultKind::TruncatedReply, 1, 3, false, 0},
      {"extra bytes", FaultKind::ExtraBytes, 3, 7, false, 0},
      {"error status", FaultKind::ErrorStatus, 5, 2, true, 0},
      {"late", FaultKind::LateReply, 30, 4, true, 30},
      {"late tail", FaultKind::LateTail, 0, 4, false, 0},
      {"absent", FaultKind::BoardAbsent, 0, 0, true, 0},
  };
  // The low byte must not be 0: the truncated reply loses just this byte, and losing a 0 would
  // leave the checksum right.
  m_bus.SetAnalog(1, 0, 0x1234);
  for (const auto& c : cases) {
    // The fields are the kind, the board, the command, how many requests to hit, and the value.
    m_bus.InjectFault({c.kind, 1, wire::kReadAnalog, 1, c.value});
    const BusReply reply = m_bus.Handle(Request(1, wire::kReadAnalog, {0}));
    EXPECT_EQ(reply.bytes.size(), c.replySize) << c.name;
    if (!reply.bytes.empty()) {
      EXPECT_EQ(wire::SumOfBytes(reply.bytes) == 0, c.checksumOk) << c.name;
    }
    EXPECT_EQ(reply.delay.count(), c.delayMs) << c.name;
    EXPECT_EQ(reply.tail.size(), c.kind == FaultKind::LateTail ? 4u : 0u) << c.name;
    EXPECT_EQ(m_bus.CommandLog().back().fault, c.kind) << c.name;
    // Each fault hits once; the next request is answered properly.
    EXPECT_EQ(ReplyWords(m_bus.Handle(Request(1, wire::kReadAnalog, {0}))), Words{0x1234})
        << c.name;
  }
}

TEST_F(BoardBusTest, FaultsHitOnlyTheirBoardAndCommandAsOftenAsAsked) {
  // Two hits are asked for, so the first two reads of the inputs get no answer and the third does.
  m_bus.InjectFault({FaultKind::NoReply, 0, wire::kReadIO, 2, 0});
  // Without an opcode the fault applies to any command, and the count of -1 does not run out; it
  // lasts until ClearFaults.
  m_bus.InjectFault({FaultKind::BoardAbsent, 1, std::nullopt, -1, 0});
  // A different command to the same board is answered and does not use up one of the two hits.
  EXPECT_EQ(m_bus.Handle(Request(0, wire::kReadAnalog, {0})).bytes.size(), 4u);
  EXPECT_TRUE(m_bus.Handle(Request(0, wire::kReadIO, {0})).bytes.empty());
  EXPECT_TRUE(m_bus.Handle(Request(0, wire::kReadIO, {0})).bytes.empty());
  EXPECT_EQ(m_bus.Handle(Request(0, wire::kReadIO, {0})).bytes.size(), 4u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(m_bus.Handle(Request(1, wire::kWriteIO, {0, 1})).bytes.empty());
  }
  EXPECT_EQ(m_bus.DigitalOutputs(1), 0);  // an absent board carries nothing out
  m_bus.ClearFaults();
  EXPECT_EQ(m_bus.Handle(Request(1, wire::kWriteIO, {0, 1})).bytes.size(), 2u);
  EXPECT_EQ(m_bus.DigitalOutputs(1), 1);
}

TEST_F(BoardBusTest, CommandLogRecordsEveryRequest) {
  m_clock.AdvanceMs(5);
  m_bus.Handle(Request(0, wire::kSetVelocity, {0x1113, 0x0D0A}));
  const auto log = m_bus.CommandLog();
  ASSERT_EQ(log.size(), 1u);
  // The fixture's clock starts at 1000 ms, and 5 ms have passed.
  EXPECT_EQ(log[0].timeMs, 1005u);
  EXPECT_EQ(log[0].opcode, wire::kSetVelocity);
  EXPECT_EQ(log[0].data, (Words{0x1113, 0x0D0A}));
  EXPECT_TRUE(log[0].checksumOk);
  EXPECT_TRUE(log[0].answered);
  EXPECT_EQ(log[0].fault, std::nullopt);
  m_bus.ClearCommandLog();
  EXPECT_TRUE(m_bus.CommandLog().empty());
}

}  // namespace
}  // namespace orvo::sim
