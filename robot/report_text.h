#pragma once
// The lines of the controller debug window's report: printf-formatted in the C locale.

#include <string>

namespace orvo::robot {

// Appends the formatted text to `text`; nothing when `text` is null.
void AppendReport(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace orvo::robot
