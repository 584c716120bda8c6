/*
 * Opens both sides of a pseudo-terminal and reads the line settings back through the controlling
 * side. The subsidiary side must be granted and unlocked before it can be opened by its path, so
 * the order of the calls in Open matters. A failed step returns null and drops the half-built
 * object.
 */
#include "sim/pseudo_terminal.h"

// The kernel's termios2 shows any baud rate; this file must not see <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvo::sim {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open(std::string* error) {
  // The message takes errno before the half-built terminal is destroyed, as closing descriptors
  // could change it.
  auto fail = [error](const char* call) {
    if (error != nullptr) *error = std::string(call) + ": " + std::strerror(errno);
    return nullptr;
  };
  std::unique_ptr<PseudoTerminal> terminal(new PseudoTerminal());
  terminal->m_controlling =
      platform::UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  const int fd = terminal->m_controlling.Get();
  if (fd < 0) return fail("posix_openpt");
  if (::grantpt(fd) != 0) return fail("grantpt");
  if (::unlockpt(fd) != 0) return fail("unlockpt");
  char path[128];
  if (::ptsname_r(fd, path, sizeof path) != 0) return fail("ptsname_r");
  terminal->m_path = path;
  // O_NOCTTY keeps this terminal from becoming the process's controlling terminal, which would tie
  // its signals to the line.
  terminal->m_keepAlive = platform::UniqueFd(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal->m_keepAlive) return fail("open");
  return terminal;
}

std::optional<LineView> PseudoTerminal::ReadLine() const {
  termios2 t{};
  if (::ioctl(m_controlling.Get(), TCGETS2, &t) != 0) return std::nullopt;
  LineView line;
  // With termios2 this is the rate as a plain number, not a B-constant.
  line.baud = static_cast<int>(t.c_ospeed);
  const tcflag_t size = t.c_cflag & CSIZE;
  line.dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  line.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  line.parityEnabled = (t.c_cflag & PARENB) != 0;
  line.raw = (t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) == 0 &&
             (t.c_oflag & OPOST) == 0 &&
             (t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IUCLC | BRKINT | PARMRK)) == 0;
  line.softwareFlowControl = (t.c_iflag & (IXON | IXOFF)) != 0;
  line.hardwareFlowControl = (t.c_cflag & CRTSCTS) != 0;
  return line;
}

}  // namespace orvo::sim
