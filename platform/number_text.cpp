#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace orvo::platform {
namespace {

// The "C" locale as an object of its own, made once; never freed (it lives as long as the
// process, like the global locale).
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Switches the calling thread to the C locale for the life of the object.
class ScopedCLocale {
 public:
  ScopedCLocale() : m_previous(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(m_previous); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t m_previous;
};

}  // namespace

double ParseDouble(std::string_view text) {
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, CLocale());
}

int ParseInt(std::string_view text) {
  const std::string terminated(text);
  const long value = strtol_l(terminated.c_str(), nullptr, 10, CLocale());
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string FormatFixed(double value, int decimals) {
  // Enough for the largest double in fixed notation (309 digits) with any sensible precision.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return FormatC(sizeof buffer, "%.*f", decimals, value);
  return std::string(buffer, result.ptr);
}

std::string FormatC(std::size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormatC(capacity, format, args);
  va_end(args);
  return text;
}

std::string VFormatC(std::size_t capacity, const char* format, va_list args) {
  if (capacity == 0) return {};
  std::vector<char> buffer(capacity);
  int written;
  {
    ScopedCLocale cLocale;
    written = std::vsnprintf(buffer.data(), capacity, format, args);
  }
  if (written < 0) return {};
  const std::size_t length = std::min(static_cast<std::size_t>(written), capacity - 1);
  return std::string(buffer.data(), length);
}

}  // namespace orvo::platform
