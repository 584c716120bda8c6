#pragma once
// The motion processors' command layer: one typed function per processor command that the motor
// boards' driver sends. Each builds the command word (the axis in the high byte, the opcode in
// the low byte) and its 16-bit data words, 32-bit values high word first, exchanges them with
// the board through the axis handle's transport record (serial_transport.h) and decodes the
// reply. Every function returns 0 when the processor carried the command out, otherwise a code of
// motion_errors.h; outputs are written only on success.
//
// Units are the processor's: positions in counts (32-bit signed), velocities in counts per servo
// cycle and accelerations in counts per cycle squared, both 16.16 fixed point. Profile mode,
// velocity, acceleration, deceleration and motor command are buffered: they take effect at the
// next Update.

#include <cstdint>

#include "robot/drivers/serial_transport.h"

namespace orvo::drivers::motion {

enum class Opcode : std::uint8_t {
  kSetVelocity = 0x11,
  kUpdate = 0x1A,
  kGetCommandedPosition = 0x1D,
  kGetCommandedVelocity = 0x1E,
  kReset = 0x39,
  kSetMotorCommand = 0x77,
  kSetLimitSwitchMode = 0x80,
  kWriteIO = 0x82,
  kReadIO = 0x83,
  kGetVersion = 0x8F,
  kSetAcceleration = 0x90,
  kSetDeceleration = 0x91,
  kSetProfileMode = 0xA0,
  kGetSignalStatus = 0xA4,
  kGetHostIOError = 0xA5,
  kSetBreakpoint = 0xD4,
  kSetBreakpointValue = 0xD6,
  kSetAxisOutSource = 0xED,
  kReadAnalog = 0xEF,
};

inline constexpr std::uint16_t kVelocityContouring = 1;  // profile mode
inline constexpr std::uint16_t kHostErrorResetOccurred = 1;
inline constexpr std::uint16_t kAnalogChannels = 8;

// The processor's identity: "MC" family, motor type, axes and special digits, then the version.
struct Version {
  int family = 0;
  int motorType = 0;
  int axes = 0;
  int special = 0;
  int major = 0;
  int minor = 0;
};

std::uint16_t SetProfileMode(AxisHandle& axis, std::uint16_t mode);
std::uint16_t SetVelocity(AxisHandle& axis, std::int32_t velocity);
std::uint16_t SetAcceleration(AxisHandle& axis, std::uint32_t acceleration);
std::uint16_t SetDeceleration(AxisHandle& axis, std::uint32_t deceleration);
std::uint16_t GetCommandedPosition(AxisHandle& axis, std::int32_t& position);
std::uint16_t GetCommandedVelocity(AxisHandle& axis, std::int32_t& velocity);
std::uint16_t Update(AxisHandle& axis);
std::uint16_t SetMotorCommand(AxisHandle& axis, std::int16_t command);
std::uint16_t GetSignalStatus(AxisHandle& axis, std::uint16_t& status);
std::uint16_t GetVersion(AxisHandle& axis, Version& version);
std::uint16_t SetLimitSwitchMode(AxisHandle& axis, std::uint16_t mode);
// Breakpoint `id` (0 or 1) watches `sourceAxis` for `trigger` and then takes `action`.
std::uint16_t SetBreakpoint(AxisHandle& axis, std::uint16_t id, std::uint16_t sourceAxis,
                            std::uint16_t action, std::uint16_t trigger);
std::uint16_t SetBreakpointValue(AxisHandle& axis, std::uint16_t id, std::uint32_t value);
// The axis output follows bit `bit` of register `reg` of `sourceAxis`.
std::uint16_t SetAxisOutSource(AxisHandle& axis, std::uint16_t sourceAxis, std::uint16_t bit,
                               std::uint16_t reg);
std::uint16_t WriteIO(AxisHandle& axis, std::uint16_t address, std::uint16_t value);
std::uint16_t ReadIO(AxisHandle& axis, std::uint16_t address, std::uint16_t& value);
// Channels 0 to 7; the reading is 16-bit unsigned over the converter's range.
std::uint16_t ReadAnalog(AxisHandle& axis, std::uint16_t channel, std::uint16_t& value);
std::uint16_t Reset(AxisHandle& axis);
// The last host I/O error; reading it clears it.
std::uint16_t GetHostIOError(AxisHandle& axis, std::uint16_t& error);
// Reset, then the host I/O error must read kHostErrorResetOccurred (else kResetNotSeen).
std::uint16_t CheckedReset(AxisHandle& axis);

}  // namespace orvo::drivers::motion
