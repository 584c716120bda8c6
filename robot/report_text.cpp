/*
 * Formats each piece of the report within 512 bytes and appends it, so successive calls build one
 * text.
 */
#include "robot/report_text.h"

#include <cstdarg>

#include "platform/number_text.h"

namespace orvo::robot {

void AppendReport(std::string* text, const char* format, ...) {
  if (text == nullptr) return;
  va_list args;
  va_start(args, format);
  *text += platform::VFormatC(512, format, args);
  va_end(args);
}

}  // namespace orvo::robot
