#pragma once
// The text of a message box whose format names one text ("Can't find file %s.").

#include <cstdio>
#include <string>

namespace orvo::behaviors {

inline std::string Format(const char* format, const std::string& value) {
  const int size = std::snprintf(nullptr, 0, format, value.c_str());
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, value.c_str());
  return text;
}

}  // namespace orvo::behaviors
