#pragma once
// The simulator's own description of the motor boards' serial protocol. It is kept apart from
// the driver's code on purpose: the two are written from the protocol, not from each other, so a
// mistake on one side shows up as a failure on the other.
//
// Request: [address & 0x1F] [checksum] [command word: axis << 8 | opcode] [data words...]
// Reply:   [status] [checksum] [reply words...]          (status 0)
//          [status] [checksum]                           (status not 0)
// Words travel high byte first, 32-bit values high word first. The checksum byte makes the
// bytes of a frame add up to 0 modulo 256.

#include <cstdint>
#include <span>

namespace orvo::sim::wire {

inline constexpr std::uint8_t kAddressMask = 0x1F;
inline constexpr std::size_t kHeaderBytes = 2;   // address or status, checksum
inline constexpr std::size_t kRequestMinimum = 4;  // header and command word

// Opcodes of the commands a motor board answers.
enum Opcode : std::uint8_t {
  kSetVelocity = 0x11,           // data: velocity (32-bit signed, counts/cycle x 65536)
  kUpdate = 0x1A,                // latches the buffered profile registers
  kGetCommandedPosition = 0x1D,  // reply: position (32-bit signed counts)
  kGetCommandedVelocity = 0x1E,  // reply: velocity (32-bit signed, counts/cycle x 65536)
  kReset = 0x39,                 // back to power-on state; the host I/O error then reads 1
  kSetMotorCommand = 0x77,       // data: motor command (16-bit signed), buffered
  kSetLimitSwitchMode = 0x80,    // data: mode
  kWriteIO = 0x82,               // data: I/O address, value
  kReadIO = 0x83,                // data: I/O address; reply: value
  kGetVersion = 0x8F,            // reply: 2 words, see VersionWords
  kSetAcceleration = 0x90,       // data: 32-bit unsigned, counts/cycle^2 x 65536, buffered
  kSetDeceleration = 0x91,       // data: as acceleration, buffered
  kSetProfileMode = 0xA0,        // data: mode (1 = velocity contouring), buffered
  kGetSignalStatus = 0xA4,       // reply: signal status word
  kGetHostIOError = 0xA5,        // reply: last host I/O error; reading clears it
  kSetBreakpoint = 0xD4,         // data: breakpoint id, source axis << 12 | action << 8 | trigger
  kSetBreakpointValue = 0xD6,    // data: breakpoint id, value (32-bit)
  kSetAxisOutSource = 0xED,      // data: source axis << 8 | bit, register
  kReadAnalog = 0xEF,            // data: channel 0..7; reply: 16-bit unsigned reading
};

struct CommandShape {
  std::uint8_t opcode;
  const char* name;
  std::uint8_t dataWords;   // after the command word
  std::uint8_t replyWords;  // on success
};

// The shape of a command; null for an opcode no board knows.
const CommandShape* FindCommand(std::uint8_t opcode);

// Reply status bytes, which are also the host I/O error codes.
inline constexpr std::uint8_t kStatusOk = 0;
inline constexpr std::uint8_t kStatusResetOccurred = 1;
inline constexpr std::uint8_t kStatusInvalidInstruction = 2;
inline constexpr std::uint8_t kStatusInvalidAxis = 3;
inline constexpr std::uint8_t kStatusInvalidParameter = 4;
inline constexpr std::uint8_t kStatusChecksum = 9;

// Version fields as GetVersion reports them: word 0 = family << 12 | motor type << 8 |
// axes << 4 | special, word 1 = major << 4 | minor.
struct Version {
  std::uint8_t family = 1;
  std::uint8_t motorType = 2;
  std::uint8_t axes = 1;
  std::uint8_t special = 0;
  std::uint8_t major = 2;
  std::uint8_t minor = 5;
};

std::uint8_t SumOfBytes(std::span<const std::uint8_t> bytes);
// The checksum byte for a frame whose other bytes are `bytes` (its checksum byte counted as 0).
inline std::uint8_t ChecksumByte(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint8_t>(0x100 - SumOfBytes(bytes));
}

}  // namespace orvo::sim::wire
