/*
 * Carries out one board's commands against its motion axis and its stored settings. Every command
 * first steps the axis to the caller's time, so reads and updates see the motion of all cycles
 * that have passed by then. Motion setters write the axis's buffered registers, which the update
 * command puts into effect, while I/O, breakpoint and limit switch settings are stored at once. A
 * refused command returns no words, and its status is kept until the host I/O error is read.
 */
#include "sim/motor_board.h"

namespace orvo::sim {
namespace {

// Widening to unsigned before the shift keeps the sign bit out of a signed shift: the words 0xFFFF
// and 0x0000 give 0xFFFF0000, which is -65536.
std::int32_t Join32(std::uint16_t high, std::uint16_t low) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) << 16 | low);
}

void Split32(std::int32_t value, std::vector<std::uint16_t>& words) {
  const auto bits = static_cast<std::uint32_t>(value);
  words.push_back(static_cast<std::uint16_t>(bits >> 16));
  words.push_back(static_cast<std::uint16_t>(bits & 0xFFFF));
}

}  // namespace

std::uint16_t ConnectedSignalStatus(int address) {
  switch (address) {
    case 0: return 0x0420;
    case 1: return 0x0460;
    default: return 0x0400;
  }
}

MotorBoard::MotorBoard(int address, std::uint64_t nowMs)
    : m_address(address),
      m_cyclesDone(MotionAxis::CyclesAt(nowMs)),
      m_batterySetMs(nowMs),
      m_signalStatus(ConnectedSignalStatus(address)) {}

// Time becomes whole cycles and only the difference is stepped, so the total does not depend on
// how often this is called.
void MotorBoard::AdvanceTo(std::uint64_t nowMs) {
  const std::uint64_t cycles = MotionAxis::CyclesAt(nowMs);
  // Also keeps the unsigned subtraction below from wrapping when the time is behind the last call.
  if (cycles <= m_cyclesDone) return;
  m_axis.Step(cycles - m_cyclesDone);
  m_cyclesDone = cycles;
}

void MotorBoard::SetBattery(BatteryModel model, std::uint64_t nowMs) {
  m_battery = std::move(model);
  m_batterySetMs = nowMs;
}

std::uint16_t MotorBoard::AnalogReading(int channel, std::uint64_t nowMs) const {
  if (channel == kBatteryChannel) {
    // The model counts from the moment it was set: set at 1000 ms and read at 1500 ms, it is asked
    // for 500 ms.
    return BatteryModel::ChannelReading(m_battery.VoltsAt(nowMs - m_batterySetMs));
  }
  // at() throws for a channel outside 0 to 7; the read command checks the range before it gets
  // here.
  return m_analog.at(channel);
}

// Clears what commands have set. Inputs, battery, signal status and version stay, as they come
// from the simulator's side, and so does the cycle count, so the next step covers only new cycles.
void MotorBoard::PowerOn() {
  m_axis.Reset();
  m_limitSwitchMode = 0;
  m_breakpoints = {};
  m_axisOutSource = 0;
  m_axisOutRegister = 0;
  m_digitalOutputs = 0;
}

std::uint8_t MotorBoard::Execute(std::uint8_t axis, const wire::CommandShape& command,
                                 std::span<const std::uint16_t> data,
                                 std::vector<std::uint16_t>& reply, std::uint64_t nowMs) {
  AdvanceTo(nowMs);
  reply.clear();
  std::uint8_t status = wire::kStatusInvalidAxis;
  if (axis == 0) {
    // ExecuteChecked indexes the data words without checking their number, so it relies on this
    // comparison.
    status = data.size() == command.dataWords ? ExecuteChecked(command, data, reply, nowMs)
                                              : wire::kStatusInvalidParameter;
  }
  // A successful command leaves an earlier error in place; only a newer error, a reset or reading
  // it replaces it.
  if (status != wire::kStatusOk) {
    reply.clear();
    m_hostIoError = status;
  }
  return status;
}

std::uint8_t MotorBoard::ExecuteChecked(const wire::CommandShape& command,
                                        std::span<const std::uint16_t> data,
                                        std::vector<std::uint16_t>& reply, std::uint64_t nowMs) {
  MotionAxis::Registers& buffered = m_axis.Buffered();
  switch (command.opcode) {
    case wire::kSetVelocity:
      buffered.velocity = Join32(data[0], data[1]);
      break;
    case wire::kSetAcceleration:
      buffered.acceleration = static_cast<std::uint32_t>(Join32(data[0], data[1]));
      break;
    case wire::kSetDeceleration:
      buffered.deceleration = static_cast<std::uint32_t>(Join32(data[0], data[1]));
      break;
    case wire::kSetProfileMode:
      buffered.profileMode = data[0];
      break;
    case wire::kSetMotorCommand:
      buffered.motorCommand = static_cast<std::int16_t>(data[0]);
      break;
    case wire::kUpdate:
      m_axis.Update();
      break;
    case wire::kGetCommandedPosition:
      Split32(m_axis.CommandedPosition(), reply);
      break;
    case wire::kGetCommandedVelocity:
      Split32(m_axis.CommandedVelocity(), reply);
      break;
    case wire::kGetSignalStatus:
      reply.push_back(m_signalStatus);
      break;
    case wire::kGetVersion:
      // Four bits per field, highest first: family 1, motor type 2, one axis and special 0 give
      // 0x1210, and version 2.5 gives 0x0025.
      reply.push_back(static_cast<std::uint16_t>(m_version.family << 12 |
                                                 m_version.motorType << 8 |
                                                 m_version.axes << 4 | m_version.special));
      reply.push_back(static_cast<std::uint16_t>(m_version.major << 4 | m_version.minor));
      break;
    case wire::kReset:
      PowerOn();
      // The reset itself returns kStatusOk, so Execute does not overwrite this value and a later
      // error read reports the reset.
      m_hostIoError = wire::kStatusResetOccurred;
      break;
    case wire::kGetHostIOError:
      reply.push_back(m_hostIoError);
      m_hostIoError = wire::kStatusOk;
      break;
    case wire::kSetLimitSwitchMode:
      m_limitSwitchMode = data[0];
      break;
    case wire::kSetBreakpoint:
    case wire::kSetBreakpointValue:
      // Two breakpoints exist, so only the ids 0 and 1 pass.
      if (data[0] >= m_breakpoints.size()) return wire::kStatusInvalidParameter;
      if (command.opcode == wire::kSetBreakpoint) {
        m_breakpoints[data[0]].setup = data[1];
      } else {
        m_breakpoints[data[0]].value = static_cast<std::uint32_t>(Join32(data[1], data[2]));
      }
      break;
    case wire::kSetAxisOutSource:
      m_axisOutSource = data[0];
      m_axisOutRegister = data[1];
      break;
    case wire::kWriteIO:
      if (data[0] != 0) return wire::kStatusInvalidParameter;
      m_digitalOutputs = data[1];
      break;
    case wire::kReadIO:
      if (data[0] != 0) return wire::kStatusInvalidParameter;
      reply.push_back(m_digitalInputs);
      break;
    case wire::kReadAnalog:
      if (data[0] >= kAnalogChannels) return wire::kStatusInvalidParameter;
      reply.push_back(AnalogReading(data[0], nowMs));
      break;
    default:
      return wire::kStatusInvalidInstruction;
  }
  return wire::kStatusOk;
}

}  // namespace orvo::sim
