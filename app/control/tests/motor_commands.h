#pragma once
// Reading the motor boards' command log of the simulator in the control thread's tests.

#include <vector>

#include "sim/board_bus.h"

namespace orvo::app::testing {

// How often the board at `address` was switched off: a zero velocity, then a zero motor
// command, then the update that latches them, with no other command (but reads) between.
int MotorsOffCount(const std::vector<sim::LoggedCommand>& log, int address);

// The odometry reads (commanded positions) of control steps in the log.
long StepReads(const std::vector<sim::LoggedCommand>& log);

// The last velocity and motor command sent to the board (0 when none was).
std::int32_t LastVelocity(const std::vector<sim::LoggedCommand>& log, int address);
std::int16_t LastMotorCommand(const std::vector<sim::LoggedCommand>& log, int address);

}  // namespace orvo::app::testing
