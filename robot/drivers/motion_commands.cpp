/*
 * Encodes typed motion commands into 16-bit words, sends them over the axis's transport and
 * decodes the replies. The public functions pack their arguments and go through Exchange, directly
 * or by way of ReadWord, ReadSigned32 or Write32. The result code is handed up unchanged, and the
 * helpers store a reply only when that code is kOk. Arguments that share one word are
 * range-checked before anything is sent.
 */
#include "robot/drivers/motion_commands.h"

#include <array>
#include <span>

#include "robot/drivers/motion_errors.h"

namespace orvo::drivers::motion {
namespace {

std::uint16_t High(std::uint32_t value) { return static_cast<std::uint16_t>(value >> 16); }
std::uint16_t Low(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
// Widening before the shift keeps the arithmetic unsigned; a high word of 0x8000 or more would
// otherwise reach the sign bit of an int.
std::uint32_t Join(std::uint16_t high, std::uint16_t low) {
  return static_cast<std::uint32_t>(high) << 16 | low;
}

// One command with up to three data words and its reply words.
std::uint16_t Exchange(AxisHandle& axis, Opcode opcode, std::initializer_list<std::uint16_t> data,
                       std::span<std::uint16_t> reply = {}) {
  if (!axis.transport) return motion_error::kNoTransport;
  // One command word plus at most three data words. The loop below does not check the count, so a
  // command with more data needs a larger array.
  std::array<std::uint16_t, 4> words{};
  // Axis 1 with kSetVelocity (0x11) gives 0x0111.
  words[0] = static_cast<std::uint16_t>(axis.axis << 8 | static_cast<std::uint8_t>(opcode));
  std::size_t count = 1;
  for (const std::uint16_t word : data) words[count++] = word;
  return SendCommand(*axis.transport, std::span(words).first(count), reply);
}

std::uint16_t ReadWord(AxisHandle& axis, Opcode opcode, std::initializer_list<std::uint16_t> data,
                       std::uint16_t& value) {
  std::array<std::uint16_t, 1> reply{};
  const std::uint16_t code = Exchange(axis, opcode, data, reply);
  // On failure the reply words may not hold an answer, so the caller's variable keeps its old
  // value.
  if (code == motion_error::kOk) value = reply[0];
  return code;
}

std::uint16_t ReadSigned32(AxisHandle& axis, Opcode opcode, std::int32_t& value) {
  std::array<std::uint16_t, 2> reply{};
  const std::uint16_t code = Exchange(axis, opcode, {}, reply);
  // The joined bits are read as two's complement: the words 0xFFFF and 0xFFFE give -2.
  if (code == motion_error::kOk) value = static_cast<std::int32_t>(Join(reply[0], reply[1]));
  return code;
}

std::uint16_t Write32(AxisHandle& axis, Opcode opcode, std::uint32_t value) {
  return Exchange(axis, opcode, {High(value), Low(value)});
}

}  // namespace

std::uint16_t SetProfileMode(AxisHandle& axis, std::uint16_t mode) {
  return Exchange(axis, Opcode::kSetProfileMode, {mode});
}

std::uint16_t SetVelocity(AxisHandle& axis, std::int32_t velocity) {
  // The cast keeps the bit pattern, so the sign survives the split into words. In 16.16 format 1.5
  // counts per cycle is 0x00018000, sent as 0x0001 and 0x8000; -1 is sent as 0xFFFF and 0x0000.
  return Write32(axis, Opcode::kSetVelocity, static_cast<std::uint32_t>(velocity));
}

std::uint16_t SetAcceleration(AxisHandle& axis, std::uint32_t acceleration) {
  return Write32(axis, Opcode::kSetAcceleration, acceleration);
}

std::uint16_t SetDeceleration(AxisHandle& axis, std::uint32_t deceleration) {
  return Write32(axis, Opcode::kSetDeceleration, deceleration);
}

std::uint16_t GetCommandedPosition(AxisHandle& axis, std::int32_t& position) {
  return ReadSigned32(axis, Opcode::kGetCommandedPosition, position);
}

std::uint16_t GetCommandedVelocity(AxisHandle& axis, std::int32_t& velocity) {
  return ReadSigned32(axis, Opcode::kGetCommandedVelocity, velocity);
}

std::uint16_t Update(AxisHandle& axis) { return Exchange(axis, Opcode::kUpdate, {}); }

std::uint16_t SetMotorCommand(AxisHandle& axis, std::int16_t command) {
  // A negative command travels as its two's complement bits, -1 as 0xFFFF.
  return Exchange(axis, Opcode::kSetMotorCommand, {static_cast<std::uint16_t>(command)});
}

std::uint16_t GetSignalStatus(AxisHandle& axis, std::uint16_t& status) {
  return ReadWord(axis, Opcode::kGetSignalStatus, {}, status);
}

std::uint16_t GetVersion(AxisHandle& axis, Version& version) {
  // Word 0: family, motor type, axes and special digit, four bits each; word 1: major, minor.
  std::array<std::uint16_t, 2> reply{};
  const std::uint16_t code = Exchange(axis, Opcode::kGetVersion, {}, reply);
  // Returning here leaves the caller's version untouched rather than filling it with zeros.
  if (code != motion_error::kOk) return code;
  version.family = reply[0] >> 12 & 0xF;
  version.motorType = reply[0] >> 8 & 0xF;
  version.axes = reply[0] >> 4 & 0xF;
  version.special = reply[0] & 0xF;
  // The major number takes the upper twelve bits and the minor the lowest four: 0x0123 gives major
  // 18, minor 3.
  version.major = reply[1] >> 4 & 0xFFF;
  version.minor = reply[1] & 0xF;
  return code;
}

std::uint16_t SetLimitSwitchMode(AxisHandle& axis, std::uint16_t mode) {
  return Exchange(axis, Opcode::kSetLimitSwitchMode, {mode});
}

std::uint16_t SetBreakpoint(AxisHandle& axis, std::uint16_t id, std::uint16_t sourceAxis,
                            std::uint16_t action, std::uint16_t trigger) {
  // A larger value would spill into the neighbouring field of the packed word and select another
  // axis, action or trigger.
  if (sourceAxis > 0xF || action > 0xF || trigger > 0xFF) return motion_error::kBadArgument;
  // Four bits of axis, four of action and eight of trigger: 1, 2 and 3 pack to 0x1203.
  return Exchange(axis, Opcode::kSetBreakpoint,
                  {id, static_cast<std::uint16_t>(sourceAxis << 12 | action << 8 | trigger)});
}

std::uint16_t SetBreakpointValue(AxisHandle& axis, std::uint16_t id, std::uint32_t value) {
  // The id takes the first data word, so with the 32-bit value this uses all three that Exchange
  // has room for.
  return Exchange(axis, Opcode::kSetBreakpointValue, {id, High(value), Low(value)});
}

std::uint16_t SetAxisOutSource(AxisHandle& axis, std::uint16_t sourceAxis, std::uint16_t bit,
                               std::uint16_t reg) {
  // Each of the two has one byte of the shared word: axis 1 and bit 7 give 0x0107. The register
  // has a word of its own and needs no check.
  if (sourceAxis > 0xFF || bit > 0xFF) return motion_error::kBadArgument;
  return Exchange(axis, Opcode::kSetAxisOutSource,
                  {static_cast<std::uint16_t>(sourceAxis << 8 | bit), reg});
}

std::uint16_t WriteIO(AxisHandle& axis, std::uint16_t address, std::uint16_t value) {
  return Exchange(axis, Opcode::kWriteIO, {address, value});
}

std::uint16_t ReadIO(AxisHandle& axis, std::uint16_t address, std::uint16_t& value) {
  return ReadWord(axis, Opcode::kReadIO, {address}, value);
}

std::uint16_t ReadAnalog(AxisHandle& axis, std::uint16_t channel, std::uint16_t& value) {
  // A channel past the last one is refused here, without any traffic on the line.
  if (channel >= kAnalogChannels) return motion_error::kBadArgument;
  return ReadWord(axis, Opcode::kReadAnalog, {channel}, value);
}

std::uint16_t Reset(AxisHandle& axis) { return Exchange(axis, Opcode::kReset, {}); }

std::uint16_t GetHostIOError(AxisHandle& axis, std::uint16_t& error) {
  return ReadWord(axis, Opcode::kGetHostIOError, {}, error);
}

// Needs two exchanges, because an accepted reset command does not yet prove that the processor
// restarted; the host error it records afterwards does.
std::uint16_t CheckedReset(AxisHandle& axis) {
  std::uint16_t code = Reset(axis);
  if (code != motion_error::kOk) return code;
  std::uint16_t hostError = 0;
  code = GetHostIOError(axis, hostError);
  if (code != motion_error::kOk) return code;
  // Any other value, 0 included, counts as a reset not seen. The read has also cleared the error,
  // so a later GetHostIOError does not report this reset again.
  return hostError == kHostErrorResetOccurred ? motion_error::kOk : motion_error::kResetNotSeen;
}

}  // namespace orvo::drivers::motion
