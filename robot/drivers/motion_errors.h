#pragma once
// Result codes of the motion processors' command layer (motion_commands.h): 0 when the processor
// carried the command out, the serial transport's codes (transport_errors.h) when the exchange
// failed, and the layer's own codes below.

#include <cstdint>

namespace orvo::drivers {

namespace motion_error {
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kNoTransport = 0x7F01;    // the axis handle is not set up
inline constexpr std::uint16_t kResetNotSeen = 0x7F02;   // after a reset the host I/O error
                                                         // did not read "reset occurred"
inline constexpr std::uint16_t kBadArgument = 0x7F03;    // a value outside the command's range
}  // namespace motion_error

// A short English text for the hardware log; "unknown error" for any other code.
const char* MotionErrorText(std::uint16_t code);

}  // namespace orvo::drivers
