/*
 * Appends time-stamped lines to the hardware log file, opening and closing it for each line.
 * HwLogWheels, HwLog and HwLogError test g_enabled, format with their own size limit and hand the
 * text to HwLogWrite, which adds the stamp. The switch and the clock pointer are atomics, so
 * threads need no lock.
 */
#include "robot/hardware_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <string>

#include "platform/number_text.h"
#include "platform/unique_fd.h"

namespace orvo::robot {
namespace {

// Buffer sizes of the log's formatting steps; each text is cut to one byte less.
constexpr std::size_t kLineCapacity = 1000;
constexpr std::size_t kMessageCapacity = 300;
constexpr std::size_t kErrorCapacity = 500;
constexpr std::size_t kWheelsCapacity = 200;

std::atomic<bool> g_enabled{false};
std::atomic<const platform::WallClock*> g_clock{nullptr};

const platform::WallClock& LogClock() {
  const platform::WallClock* clock = g_clock.load();
  return clock != nullptr ? *clock : platform::SystemWallClock();
}

void AppendToFile(const std::string& line) {
  platform::UniqueFd fd(
      ::open(kHardwareLogFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  // Logging is best effort: a file that cannot be opened drops the line without notice to the
  // caller.
  if (!fd) return;
  // One write per line: appends of different threads never interleave within a line.
  ssize_t written;
  do {
    written = ::write(fd.Get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

// The attribute sits on a separate declaration because GCC refuses it on a definition; the 0 says
// the arguments arrive as a va_list.
void WriteFormatted(std::size_t capacity, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

void WriteFormatted(std::size_t capacity, const char* format, va_list args) {
  HwLogWrite(platform::VFormatC(capacity, format, args).c_str());
}

}  // namespace

void HwLogEnable(bool on) { g_enabled = on; }

bool HwLogIsEnabled() { return g_enabled.load(); }

void HwLogSetClock(const platform::WallClock* clock) { g_clock = clock; }

void HwLogWrite(const char* text) {
  const platform::LocalTime t = LogClock().Now();
  // The stamp takes 24 of the 999 characters that fit, so a text beyond 975 loses its end, line
  // break included.
  AppendToFile(platform::FormatC(kLineCapacity, "%02d/%02d/%02d %02d:%02d:%02d.%03d:  %s",
                                 t.month, t.day, t.year - 2000, t.hour, t.minute, t.second,
                                 t.millisecond, text));
}

void HwLogWheels(double vl, double vr, double al, double ar) {
  if (!HwLogIsEnabled()) return;
  HwLogWrite(platform::FormatC(kWheelsCapacity, "vl: %0.2f vr: %0.2f al: %0.2f ar: %0.2f \n", vl,
                               vr, al, ar)
                 .c_str());
}

void HwLog(const char* format, ...) {
  if (!HwLogIsEnabled()) return;
  va_list args;
  va_start(args, format);
  // The finished text later passes through "%s", so percent signs in it are not interpreted again.
  WriteFormatted(kMessageCapacity, format, args);
  va_end(args);
}

void HwLogError(int /*code*/, const char* format, ...) {
  if (!HwLogIsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(kErrorCapacity, format, args);
  va_end(args);
}

}  // namespace orvo::robot
