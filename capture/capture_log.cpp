/*
 * Formats each message into a 512-byte buffer, which cuts it to 511 characters, then prints it.
 */
#include "capture/capture_log.h"

#include <cstdarg>
#include <cstdio>

namespace vidgrab {

void logError(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "vidgrab: %s\n", line);
}

}  // namespace vidgrab
