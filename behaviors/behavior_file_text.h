#pragma once
// The value texts of the behaviour file: numbers independent of the locale, and line feeds
// inside strings carried as the byte 0x0B.

#include <string>
#include <string_view>

namespace orvo::behaviors {

// The byte that stands for a line feed inside a saved string.
inline constexpr char kSavedLineFeed = '\x0B';

// "%d".
std::string FormatFileInt(int value);
// "%3.3f": at least three characters, three decimals, rounded.
std::string FormatFileDouble(double value);
// A string value as saved: line feeds become 0x0B.
std::string EncodeFileString(std::string_view value);

// The leading decimal integer (blanks skipped, sign, digits; the rest ignored), clamped to the
// 32-bit range; 0 without one.
int ParseFileInt(std::string_view text);
// The leading decimal number (blanks skipped, sign, digits with one optional point, an optional
// exponent; the rest ignored); 0 without one, and for "nan", "inf" and hexadecimal text. A
// number beyond the double range gives the largest double of its sign.
double ParseFileDouble(std::string_view text);
// A saved string value as the record holds it: 0x0B becomes a line feed.
std::string DecodeFileString(std::string_view value);

}  // namespace orvo::behaviors
