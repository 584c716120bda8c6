/*
 * Formats a printf-style message, puts the routine name in front and writes the result as one
 * flushed line.
 */
#include "vision/error_line.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace orvo::vision {

void error_line(ErrorStream stream, const char* routine, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Text past 255 characters is cut; a line end lost that way returns below.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string line = std::string("ERROR (") + routine + "): " + text;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::FILE* out = stream == ErrorStream::kStandardError ? stderr : stdout;
  std::fputs(line.c_str(), out);
  std::fflush(out);
}

}  // namespace orvo::vision
