#pragma once
// The one way the vision library reports a failure: a single line "ERROR (<routine>): <text>\n"
// on the stream the routine's family uses (the matrix routines on standard error; the
// allocation routine, the decomposition and the vector routines on standard output). A
// message given without its line end gets one.

namespace orvo::vision {

enum class ErrorStream { kStandardOutput, kStandardError };

[[gnu::format(printf, 3, 4)]] void error_line(ErrorStream stream, const char* routine,
                                              const char* format, ...);

}  // namespace orvo::vision
