/*
 * Maps each transport result code to a fixed English text through one switch, with a default for
 * values outside the list; the texts are string literals, so the returned pointer is never null,
 * stays valid and must not be freed.
 */
#include "robot/drivers/transport_errors.h"

namespace orvo::drivers {

const char* TransportErrorText(std::uint16_t code) {
  switch (code) {
    case transport_error::kOk: return "no error";
    case transport_error::kPortNotOpen: return "serial port not open";
    case transport_error::kReplyLength: return "reply of the wrong length";
    case transport_error::kWriteIncomplete: return "request not written completely";
    case transport_error::kProcessorStatus: return "motion processor reported an error";
    case transport_error::kPortSetup:
      return "serial port could not be opened, configured or closed";
    case transport_error::kReadFailed: return "reply could not be read";
    case transport_error::kChecksum: return "checksum error after three resends";
    default: return "unknown error";
  }
}

}  // namespace orvo::drivers
