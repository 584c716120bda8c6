#pragma once
// Command exchanges with the motion processors on the motor boards' serial line.
//
// The motion processors' command layer builds a command as 16-bit words (see request_frame.h)
// and hands it, with the number of reply words it expects, to SendCommand through the transport
// record of its axis handle. SendCommand frames the request for the board's address, writes it,
// reads the reply within its time-out, checks it and resends it after a checksum error.
//
// Time-outs at 250000 baud, 11 bits a byte (start bit, 8 data bits, 2 stop bits): a byte takes
// 44 us on the wire, so a request and reply of 6 bytes each take about 0.5 ms. The reply may
// take up to 100 ms plus 10 ms per expected byte to arrive, far more than any board needs; the
// request gets the same bound for leaving the port.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "robot/drivers/line_settings.h"

namespace orvo::drivers {

inline constexpr int kMaxResends = 3;  // after checksum errors in a reply

// A reply with a wrong checksum may not be over: its tail, or noise, can still be on its way. A
// resend waits until no byte has arrived for this long (reading and dropping what comes), so
// that nothing left of the damaged reply is taken for the answer to the resend.
inline constexpr std::chrono::milliseconds kQuietBeforeResend{10};

struct TransportRecord {
  std::uint16_t address = 0;  // the board's address; its low 5 bits go on the wire
  std::uint16_t mode = 3;
  int fd = -1;                // the port this record was set up on
  std::uint64_t opening = 0;  // ... and that port's opening (a reopened port needs a new set-up)
  int baud = 0;
  Parity parity = Parity::None;
  int stopBits = 0;
  int readTotalTimeoutMs = 100;
  int readPerByteTimeoutMs = 10;
};

// The command layer's handle of one axis of one board.
struct AxisHandle {
  std::uint16_t axis = 0;
  std::unique_ptr<TransportRecord> transport;
};

// Gives the handle a new transport record for the board (freeing the one it had) on the open
// port and applies the line settings: the port's baud rate, 8 data bits, no parity, the stop
// bits of StopBitsForBaud, raw mode, no flow control. 0, or kPortSetup when the port is not
// open or refused the settings (the record then holds no port).
std::uint16_t SetupAxisInterface(AxisHandle& handle, std::uint16_t axis,
                                 std::uint16_t boardAddress);

// Frees the handle's transport record. 0.
std::uint16_t CloseAxisInterface(AxisHandle& handle);

// One exchange under the port's exchange lock: `command` (1 to 255 words, the command word
// first) goes to the record's board and `reply.size()` words (at most 255) come back into
// `reply`. Returns 0 or a code of transport_errors.h:
//   kPortNotOpen      the record holds no port, or the port was closed or reopened since
//   kWriteIncomplete  the request could not be written in time (or has no or too many words)
//   kReadFailed       the port reported an error while reading
//   kReplyLength      fewer bytes than expected arrived within the time-out
//   kChecksum         the reply's checksum was wrong on the first try and three resends, or
//                     the line did not fall quiet within the time-out after a wrong one
//   kProcessorStatus  the processor answered with a non-zero status (logged with the status)
// Input waiting on the line is discarded before every request, so a reply that came too late
// for an earlier exchange is never taken for this one. `reply` is written only on success.
std::uint16_t SendCommand(TransportRecord& record, std::span<const std::uint16_t> command,
                          std::span<std::uint16_t> reply);

}  // namespace orvo::drivers
