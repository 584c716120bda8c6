/*
 * Turns a result code into text for the log: the command layer's own codes are matched here, and
 * every other code, 0 included, goes on to TransportErrorText.
 */
#include "robot/drivers/motion_errors.h"

#include "robot/drivers/transport_errors.h"

namespace orvo::drivers {

const char* MotionErrorText(std::uint16_t code) {
  switch (code) {
    case motion_error::kNoTransport: return "axis handle not set up";
    case motion_error::kResetNotSeen: return "motion processor did not report its reset";
    case motion_error::kBadArgument: return "value out of the command's range";
    default: return TransportErrorText(code);
  }
}

}  // namespace orvo::drivers
