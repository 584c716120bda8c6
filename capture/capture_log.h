#pragma once
// The library has no windows: what the caller would have been shown goes to the standard error
// stream as one line "vidgrab: <message>".

namespace vidgrab {

void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vidgrab
