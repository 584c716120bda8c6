#pragma once
// Numbers in text, independent of the process's locale: files written under one locale read
// the same under any other (a comma-decimal locale never turns "1.5" into 1 or writes "1,5").

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::platform {

// The C library's strtod rules in the "C" locale: leading blanks skipped, the longest leading
// number taken, the rest ignored; 0.0 when the text starts with no number.
double ParseDouble(std::string_view text);

// strtol's base-10 rules in the "C" locale (no hexadecimal prefix: "0x1F" gives 0), with the
// result clamped to the 32-bit int range.
int ParseInt(std::string_view text);

// "%.*f" of the C locale: FormatFixed(2.5, 6) is "2.500000".
std::string FormatFixed(double value, int decimals);

// printf formatting in the C locale into a buffer of `capacity` bytes: the text is cut to
// capacity - 1 characters, as snprintf cuts it.
std::string FormatC(std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string VFormatC(std::size_t capacity, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

}  // namespace orvo::platform
