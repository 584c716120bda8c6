/*
 * Turns tuning text into numbers and hands them to named values. A text is cut at its commas, each
 * piece is trimmed and parsed on its own, and the results reach the caller only when all pieces
 * parse and their count fits. SetNamedValue builds on this for single numbers and logs a text that
 * it refuses.
 */
#include "robot/controllers/parameter_text.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "robot/hardware_log.h"

namespace orvo::robot {
namespace {

// Text of blanks and tabs alone gives an empty view, which ParseOne then refuses.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool ParseOne(std::string_view text, double& value) {
  text = Trimmed(text);
  // std::from_chars accepts a minus sign but no plus, so "+0.3" needs its sign taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "12abc", where from_chars stops after 12; from_chars also reads "nan"
  // and "inf", which only isfinite keeps out.
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

bool ParseParameterNumbers(const char* text, std::span<double> out) {
  if (text == nullptr) return false;
  std::string_view rest = text;
  std::vector<double> values;
  for (;;) {
    const auto comma = rest.find(',');
    double value = 0.0;
    if (!ParseOne(rest.substr(0, comma), value)) return false;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Values are collected apart from `out`, so a wrong count leaves the caller's numbers as they
  // were.
  if (values.size() != out.size()) return false;
  std::copy(values.begin(), values.end(), out.begin());
  return true;
}

const char* ListedName(std::span<const char* const> names, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return nullptr;
  return names[static_cast<std::size_t>(index)];
}

void LogRefusedParameter(const char* controller, const char* name, const char* text) {
  HwLog("%s: parameter %s refused: \"%s\" is not what it takes\n", controller, name,
        text != nullptr ? text : "");
}

int SetNamedValue(const char* controller, std::span<const NamedValue> values, const char* name,
                  const char* text) {
  if (name == nullptr) return 0;
  for (const NamedValue& entry : values) {
    if (std::string_view(entry.name) != name) continue;
    double value[1];
    if (!ParseParameterNumbers(text, value)) {
      LogRefusedParameter(controller, name, text);
      return 0;
    }
    *entry.value = value[0];
    return 1;
  }
  return 0;
}

}  // namespace orvo::robot
