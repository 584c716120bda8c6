#pragma once
// The process-wide serial port of the motor boards and its exchange lock. One port serves every
// board and every thread; each request and its reply run under the exchange lock.

#include <cstdint>
#include <optional>
#include <string>

#include "robot/os_mutex.h"

namespace orvo::drivers {

// Opens the first port of ListSerialPorts() that opens: existing devices only, read and write,
// exclusively (no other process or opening may use it meanwhile), close-on-exec. A port that is
// open is closed first. 0, or kPortSetup when no port opened. The line settings are applied by
// SetupAxisInterface.
std::uint16_t OpenPort(int baud);

// 0, or kPortSetup when closing reported an error (the port counts as closed either way).
std::uint16_t ClosePort();

// The open port's descriptor, or -1.
int PortHandle();

// The open port as an exchange sees it.
struct PortView {
  int fd = -1;
  std::uint64_t opening = 0;  // grows with every open and close
  int baud = 0;
  std::string name;
};

// The port now; nullopt when closed. Consistent while the caller holds the exchange lock.
std::optional<PortView> CurrentPort();

// The exchange lock; it lives as long as the process. Null only when the system could not
// supply a mutex (then no port opens).
robot::Mutex* ExchangeLock();

}  // namespace orvo::drivers
