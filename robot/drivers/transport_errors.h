#pragma once
// The serial transport's 16-bit result codes, as the motion processors' command layer receives
// them: 0 for success, otherwise one of the codes below.

#include <cstdint>

namespace orvo::drivers {

namespace transport_error {
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kPortNotOpen = 0x7FD1;
inline constexpr std::uint16_t kReplyLength = 0x7FD3;      // reply of the wrong length (or none)
inline constexpr std::uint16_t kWriteIncomplete = 0x7FD4;  // request not written completely
inline constexpr std::uint16_t kProcessorStatus = 0x7FD5;  // the processor answered with an error
inline constexpr std::uint16_t kPortSetup = 0x7FDB;  // port not opened, configured or closed
inline constexpr std::uint16_t kReadFailed = 0x7FFD;
inline constexpr std::uint16_t kChecksum = 0x7FFE;  // checksum error after three resends
}  // namespace transport_error

// A short English text for the hardware log; "unknown error" for any other code.
const char* TransportErrorText(std::uint16_t code);

}  // namespace orvo::drivers
