/*
 * Sets up a serial line through the kernel's termios2 calls and checks what the device made of it.
 * ApplyLineSettings changes the present settings, writes them and then uses ReadLineSettings to
 * compare the result with the request. The flag masks below serve both directions: what one clears
 * is what the other tests for raw mode and flow control.
 */
#include "robot/drivers/line_settings.h"

// The kernel's own termios2 (custom baud rates); this file must not see <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

namespace orvo::drivers {
namespace {

constexpr tcflag_t kInputProcessing =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL;
constexpr tcflag_t kSoftwareFlow = IXON | IXOFF | IXANY;
constexpr tcflag_t kLocalProcessing = ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN;

bool GetTermios(int fd, termios2& t) {
  int result;
  // A signal can interrupt the call before it is done; it is then repeated and not reported as a
  // failure.
  do {
    result = ioctl(fd, TCGETS2, &t);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

bool SetTermios(int fd, const termios2& t) {
  int result;
  do {
    result = ioctl(fd, TCSETS2, &t);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

int StopBitsForBaud(int baud) { return baud < 57600 ? 1 : 2; }

bool ApplyLineSettings(int fd, int baud, Parity parity, int stopBits) {
  termios2 t{};
  if (baud <= 0 || !GetTermios(fd, t)) {
    // No system call has failed in this case, so errno is set by hand.
    if (baud <= 0) errno = EINVAL;
    return false;
  }
  t.c_iflag &= ~(kInputProcessing | kSoftwareFlow | INPCK);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~kLocalProcessing;
  // The output rate, input rate and character size are fields of several bits, which must be
  // cleared before new values are ORed in.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // BOTHER in both rate fields makes the kernel take the numbers in c_ospeed and c_ispeed. CLOCAL
  // ignores the modem lines and CREAD turns the receiver on.
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | CS8 | CREAD | CLOCAL;
  if (parity != Parity::None) {
    t.c_cflag |= PARENB | (parity == Parity::Odd ? PARODD : 0);
    t.c_iflag |= INPCK;  // received bytes with a parity error are not passed on as good
  }
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_ispeed = static_cast<speed_t>(baud);
  t.c_ospeed = static_cast<speed_t>(baud);
  // With the descriptor non-blocking, a read then gives EAGAIN when nothing has arrived and 0
  // only when the line was hung up; the transport waits with poll deadlines.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!SetTermios(fd, t)) return false;

  // The set call can succeed although the driver settled for something else, so only the values
  // read back count.
  const auto applied = ReadLineSettings(fd);
  if (!applied) return false;
  // Integer form of the 3 percent limit: at 250000 baud a deviation of up to 7500 passes.
  const bool rateClose = std::abs(applied->baud - baud) * 100 <= baud * 3;
  if (!rateClose || applied->dataBits != 8 || applied->stopBits != stopBits ||
      applied->parity != parity || !applied->raw || applied->hardwareFlowControl ||
      applied->softwareFlowControl) {
    errno = EIO;
    return false;
  }
  return true;
}

std::optional<LineSettings> ReadLineSettings(int fd) {
  termios2 t{};
  if (!GetTermios(fd, t)) return std::nullopt;
  LineSettings s;
  s.baud = static_cast<int>(t.c_ospeed);
  s.inputBaud = static_cast<int>(t.c_ispeed);
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  // PARODD means something only while PARENB is set; without it the parity stays None.
  if (t.c_cflag & PARENB) s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  s.raw = (t.c_iflag & kInputProcessing) == 0 && (t.c_oflag & OPOST) == 0 &&
          (t.c_lflag & kLocalProcessing) == 0;
  s.hardwareFlowControl = (t.c_cflag & CRTSCTS) != 0;
  s.softwareFlowControl = (t.c_iflag & kSoftwareFlow) != 0;
  s.receiverEnabled = (t.c_cflag & CREAD) != 0;
  s.modemLinesIgnored = (t.c_cflag & CLOCAL) != 0;
  return s;
}

// TCIFLUSH drops received data only; output still waiting to be sent is kept.
bool FlushInput(int fd) { return ioctl(fd, TCFLSH, TCIFLUSH) == 0; }

}  // namespace orvo::drivers
