#include "robot/drivers/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"
#include "robot/drivers/ftdi_ports.h"
#include "robot/drivers/transport_errors.h"
#include "robot/hardware_log.h"
#include "robot/scoped_lock.h"

namespace orvo::drivers {
namespace {

struct PortState {
  // Made once and never deleted: an exchange on one thread may still wait on it while another
  // thread closes the port.
  std::unique_ptr<robot::Mutex> exchangeLock = robot::CreateOsMutex();
  platform::UniqueFd fd;
  std::string name;
  int baud = 0;
  std::uint64_t opening = 0;
};

PortState& Port() {
  static PortState state;
  return state;
}

// The device opened for this process alone, or an invalid descriptor.
platform::UniqueFd OpenExclusive(const std::string& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fd;
  if (!::isatty(fd.Get())) return {};
  // The advisory lock keeps out other openers that lock (another copy of this program) even
  // when TIOCEXCL does not apply (a privileged process); TIOCEXCL keeps out everyone else.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {};
  ::ioctl(fd.Get(), TIOCEXCL);
  return fd;
}

std::uint16_t CloseLocked(PortState& port) {
  if (!port.fd) return transport_error::kOk;
  ::ioctl(port.fd.Get(), TIOCNXCL);
  const int result = port.fd.Close();
  ++port.opening;
  port.name.clear();
  if (result != 0) {
    robot::HwLog("Closing serial port failed: %s\n", std::strerror(errno));
    return transport_error::kPortSetup;
  }
  return transport_error::kOk;
}

}  // namespace

robot::Mutex* ExchangeLock() { return Port().exchangeLock.get(); }

std::uint16_t OpenPort(int baud) {
  PortState& port = Port();
  if (!port.exchangeLock) return transport_error::kPortSetup;
  robot::ScopedLock lock(port.exchangeLock.get());
  CloseLocked(port);
  for (const std::string& name : ListSerialPorts()) {
    platform::UniqueFd fd = OpenExclusive(name);
    if (!fd) continue;
    port.fd = std::move(fd);
    port.name = name;
    port.baud = baud;
    ++port.opening;
    return transport_error::kOk;
  }
  return transport_error::kPortSetup;
}

std::uint16_t ClosePort() {
  PortState& port = Port();
  if (!port.exchangeLock) return transport_error::kOk;
  robot::ScopedLock lock(port.exchangeLock.get());
  return CloseLocked(port);
}

int PortHandle() {
  const auto view = CurrentPort();
  return view ? view->fd : -1;
}

std::optional<PortView> CurrentPort() {
  PortState& port = Port();
  if (!port.exchangeLock) return std::nullopt;
  robot::ScopedLock lock(port.exchangeLock.get());
  if (!port.fd) return std::nullopt;
  return PortView{port.fd.Get(), port.opening, port.baud, port.name};
}

}  // namespace orvo::drivers
