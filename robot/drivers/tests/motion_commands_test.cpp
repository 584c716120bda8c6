// The motion processors' command layer against the motor-board simulator: the words each typed
// command puts on the line (checked against the simulator's own protocol table), the decoding of
// replies and the layer's own errors.
#include "robot/drivers/motion_commands.h"

#include <functional>

#include <gtest/gtest.h>

#include "robot/drivers/motion_errors.h"
#include "robot/drivers/serial_port.h"
#include "robot/drivers/tests/simulated_boards.h"
#include "robot/drivers/transport_errors.h"
#include "sim/wire_protocol.h"

namespace orvo::drivers::motion {
namespace {

using Words = std::vector<std::uint16_t>;
namespace wire = sim::wire;

// Every test starts with its own simulator, a freshly opened port and a handle for axis 0 of board
// 1. The order in SetUp matters: setting up an axis needs the open port.
class MotionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_boards.Started());
    ASSERT_EQ(OpenPort(250000), transport_error::kOk);
    ASSERT_EQ(SetupAxisInterface(m_axis, 0, 1), transport_error::kOk);
  }

  // The one command the simulator received since the log was last cleared.
  sim::LoggedCommand OnlyCommand() {
    // The log is taken and cleared before the size check, so a case that fails does not leave its
    // commands to the next one. The check is an EXPECT because ASSERT macros need a function
    // returning void, and an empty log therefore has to yield a default command.
    const auto log = m_boards.Bus().CommandLog();
    m_boards.Bus().ClearCommandLog();
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? sim::LoggedCommand{} : log.front();
  }

  testing::SimulatedBoards m_boards;
  AxisHandle m_axis;
};

TEST_F(MotionCommandsTest, EachCommandSendsItsOpcodeAndDataWords) {
  struct Case {
    const char* name;
    // Wraps each command, whatever its arguments, in one signature so that a single loop can run
    // them all.
    std::function<std::uint16_t(AxisHandle&)> send;
    std::uint8_t opcode;
    Words data;
  };
  // The expected words show the packing. A 32-bit value goes out as two's complement, high word
  // first: -336396 is 0xFFFADDF4, hence 0xFFFA, 0xDDF4, and 176 still sends its zero high word.
  // The 16-bit -2 is the single word 0xFFFE. Small arguments share a word: SetBreakpoint's 1 and
  // 10 become 0x010A, and SetAxisOutSource's 1 and 4 become 0x0104.
  const Case cases[] = {
      {"SetProfileMode", [](AxisHandle& a) { return SetProfileMode(a, 1); },
       wire::kSetProfileMode, {1}},
      {"SetVelocity negative", [](AxisHandle& a) { return SetVelocity(a, -336396); },
       wire::kSetVelocity, {0xFFFA, 0xDDF4}},
      {"SetAcceleration", [](AxisHandle& a) { return SetAcceleration(a, 0x00012345); },
       wire::kSetAcceleration, {0x0001, 0x2345}},
      {"SetDeceleration", [](AxisHandle& a) { return SetDeceleration(a, 176); },
       wire::kSetDeceleration, {0, 176}},
      {"Update", [](AxisHandle& a) { return Update(a); }, wire::kUpdate, {}},
      {"SetMotorCommand", [](AxisHandle& a) { return SetMotorCommand(a, -2); },
       wire::kSetMotorCommand, {0xFFFE}},
      {"SetLimitSwitchMode", [](AxisHandle& a) { return SetLimitSwitchMode(a, 0); },
       wire::kSetLimitSwitchMode, {0}},
      {"SetBreakpoint", [](AxisHandle& a) { return SetBreakpoint(a, 0, 0, 1, 10); },
       wire::kSetBreakpoint, {0, 0x010A}},
      {"SetBreakpointValue", [](AxisHandle& a) { return SetBreakpointValue(a, 0, 0x400003); },
       wire::kSetBreakpointValue, {0, 0x0040, 0x0003}},
      {"SetAxisOutSource", [](AxisHandle& a) { return SetAxisOutSource(a, 1, 4, 2); },
       wire::kSetAxisOutSource, {0x0104, 2}},
      {"WriteIO", [](AxisHandle& a) { return WriteIO(a, 0, 0xA55A); }, wire::kWriteIO,
       {0, 0xA55A}},
      {"Reset", [](AxisHandle& a) { return Reset(a); }, wire::kReset, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.send(m_axis), motion_error::kOk);
    const sim::LoggedCommand sent = OnlyCommand();
    EXPECT_EQ(sent.address, 1);
    EXPECT_EQ(sent.axis, 0);
    EXPECT_EQ(sent.opcode, c.opcode);
    EXPECT_EQ(sent.data, c.data);
    EXPECT_EQ(sent.status, wire::kStatusOk);
  }
}

TEST_F(MotionCommandsTest, RepliesAreDecoded) {
  // Six different numbers, so that two fields swapped in decoding cannot go unnoticed.
  m_boards.Bus().SetVersion(1, {3, 4, 2, 1, 10, 7});
  Version version;
  ASSERT_EQ(GetVersion(m_axis, version), motion_error::kOk);
  EXPECT_EQ(version.family, 3);
  EXPECT_EQ(version.motorType, 4);
  EXPECT_EQ(version.axes, 2);
  EXPECT_EQ(version.special, 1);
  EXPECT_EQ(version.major, 10);
  EXPECT_EQ(version.minor, 7);

  std::uint16_t status = 0;
  ASSERT_EQ(GetSignalStatus(m_axis, status), motion_error::kOk);
  EXPECT_EQ(status, 0x0460);

  // A second handle on the same port leaves m_axis usable, since setting up an axis does not
  // change the port's opening.
  AxisHandle board0;
  ASSERT_EQ(SetupAxisInterface(board0, 0, 0), transport_error::kOk);
  // Only the highest and lowest bits are set; with its bytes swapped the value would read 0x0180.
  m_boards.Bus().SetDigitalInputs(0, 0x8001);
  std::uint16_t inputs = 0;
  ASSERT_EQ(ReadIO(board0, 0, inputs), motion_error::kOk);
  EXPECT_EQ(inputs, 0x8001);
  m_boards.Bus().SetAnalog(0, 3, 0xFFFF);
  std::uint16_t analog = 0;
  ASSERT_EQ(ReadAnalog(board0, 3, analog), motion_error::kOk);
  EXPECT_EQ(analog, 0xFFFF);

  // A wheel running backward: negative velocity and position come back with their sign.
  ASSERT_EQ(SetProfileMode(m_axis, kVelocityContouring), motion_error::kOk);
  ASSERT_EQ(SetAcceleration(m_axis, 1 << 20), motion_error::kOk);
  // The expected position fits a velocity with 16 fraction bits: 10 << 16 is 10 counts a cycle, so
  // 1000 cycles cover about 10000 counts backward. The limit of -9000 leaves room for speeding up.
  ASSERT_EQ(SetVelocity(m_axis, -(10 << 16)), motion_error::kOk);
  // The profile values are only buffered until this command; without it the wheel would not start.
  ASSERT_EQ(Update(m_axis), motion_error::kOk);
  m_boards.Clock().AdvanceMs(150);  // 1000 cycles
  std::int32_t velocity = 0;
  std::int32_t position = 0;
  ASSERT_EQ(GetCommandedVelocity(m_axis, velocity), motion_error::kOk);
  ASSERT_EQ(GetCommandedPosition(m_axis, position), motion_error::kOk);
  EXPECT_EQ(velocity, -(10 << 16));
  EXPECT_LT(position, -9000);
}

TEST_F(MotionCommandsTest, CheckedResetReadsTheResetFromTheHostError) {
  EXPECT_EQ(CheckedReset(m_axis), motion_error::kOk);
  // The list pins down both the order and the number of commands: the reset goes out once,
  // followed by one read of the host error on the same board.
  EXPECT_EQ(m_boards.Commands(), (std::vector<std::string>{"1:Reset", "1:GetHostIOError"}));
  // Read once more, the host error is clear: a reset is only reported once.
  std::uint16_t hostError = 0xFFFF;
  // The variable starts at 0xFFFF, so a 0 afterwards must have come from the reply.
  ASSERT_EQ(GetHostIOError(m_axis, hostError), motion_error::kOk);
  EXPECT_EQ(hostError, 0);
}

TEST_F(MotionCommandsTest, ErrorsOfTheLayerAndOfTheLine) {
  // A default handle has no transport record, so the command is turned down before there is a line
  // to send it on.
  AxisHandle unset;
  std::int32_t value = 0;
  EXPECT_EQ(GetCommandedPosition(unset, value), motion_error::kNoTransport);
  std::uint16_t analog = 0;
  EXPECT_EQ(ReadAnalog(m_axis, 8, analog), motion_error::kBadArgument);
  EXPECT_EQ(SetBreakpoint(m_axis, 0, 16, 1, 10), motion_error::kBadArgument);
  // Proves that the refused calls sent nothing. It can expect an empty log because SetUp only
  // opens the port and applies line settings, without sending a command.
  EXPECT_TRUE(m_boards.Bus().CommandLog().empty());

  // Board 1 answers the next Update with an error status. SendCommand passes that on as
  // kProcessorStatus at once, since only checksum errors are resent.
  m_boards.Bus().InjectFault({sim::FaultKind::ErrorStatus, 1, wire::kUpdate, 1, 0});
  EXPECT_EQ(Update(m_axis), transport_error::kProcessorStatus);

  EXPECT_STREQ(MotionErrorText(motion_error::kNoTransport), "axis handle not set up");
  EXPECT_STREQ(MotionErrorText(motion_error::kResetNotSeen),
               "motion processor did not report its reset");
  // This code and the unknown one below fall through to TransportErrorText. The text names three
  // resends, so it has to change together with kMaxResends.
  EXPECT_STREQ(MotionErrorText(transport_error::kChecksum), "checksum error after three resends");
  EXPECT_STREQ(MotionErrorText(0x1234), "unknown error");
}

}  // namespace
}  // namespace orvo::drivers::motion
