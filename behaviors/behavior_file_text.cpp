/*
 * Turns field values into the text they have in a behaviour file and back again. Integers go
 * straight to library helpers. Doubles are written with fixed decimals, and on reading
 * ParseFileDouble measures the number itself, then hands just that stretch to the platform's
 * parser. Strings swap one byte for another in both directions, so their length does not change.
 */
#include "behaviors/behavior_file_text.h"

#include <cfloat>
#include <cmath>

#include "platform/number_text.h"

namespace orvo::behaviors {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The blanks that the C library's number parsing skips.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The length of the run of digits at `at`.
std::size_t Digits(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - at;
}

std::string Replace(std::string_view text, char from, char to) {
  std::string replaced(text);
  for (char& c : replaced) {
    if (c == from) c = to;
  }
  return replaced;
}

}  // namespace

std::string FormatFileInt(int value) { return std::to_string(value); }

// Three decimals are kept, so 0.0004 is written as 0.000.
std::string FormatFileDouble(double value) {
  // The largest double has 309 integer digits.
  return platform::FormatC(400, "%3.3f", value);
}

std::string EncodeFileString(std::string_view value) {
  return Replace(value, '\n', kSavedLineFeed);
}

int ParseFileInt(std::string_view text) { return platform::ParseInt(text); }

double ParseFileDouble(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t whole = Digits(text, at);
  at += whole;
  std::size_t fraction = 0;
  // The point counts when a digit stands on at least one side of it: "5." and ".5" are numbers, a
  // lone "." is not.
  if (at < text.size() && text[at] == '.') {
    fraction = Digits(text, at + 1);
    if (whole + fraction > 0) at += 1 + fraction;
  }
  if (whole + fraction == 0) return 0.0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    // An exponent needs at least one digit: "2e+" is cut after the 2 and gives 2.0.
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t digits = Digits(text, exponent);
    if (digits > 0) at = exponent + digits;
  }
  const double value = platform::ParseDouble(text.substr(start, at - start));
  if (std::isinf(value)) return value > 0 ? DBL_MAX : -DBL_MAX;
  return value;
}

std::string DecodeFileString(std::string_view value) {
  return Replace(value, kSavedLineFeed, '\n');
}

}  // namespace orvo::behaviors
