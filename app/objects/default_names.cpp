/*
 * Derives file names and phrases from an object's name by dropping characters and falling back
 * when nothing is left, and maps distance units to their names and back through one table.
 */
#include "app/objects/default_names.h"

#include <algorithm>
#include <cstring>

#include "app/objects/distance_unit.h"
#include "platform/text_case.h"

namespace orvo::app {

std::string DefaultNameBase(std::string_view name, std::string_view fallback) {
  static constexpr const char* kRemoved = "#%&*|\\:\"<>?/";
  std::string base;
  for (char c : name) {
    // strchr also finds the closing NUL of the list, so a NUL inside the name is dropped too.
    if (std::strchr(kRemoved, c) == nullptr) base += c;
  }
  if (base == "." || base == "..") base.clear();
  return base.empty() ? std::string(fallback) : base;
}

std::string DefaultImageFile(std::string_view name, std::string_view fallback) {
  return "objects\\" + DefaultNameBase(name, fallback) + ".bmp";
}

std::string DefaultSoundFile(std::string_view name, std::string_view fallback) {
  return "sounds\\" + DefaultNameBase(name, fallback) + ".wav";
}

std::string DefaultPhrase(std::string_view name, std::string_view fallback) {
  std::string phrase;
  // Only the bar goes, since it separates the fields of an index entry.
  std::copy_if(name.begin(), name.end(), std::back_inserter(phrase), [](char c) { return c != '|'; });
  return phrase.empty() ? std::string(fallback) : phrase;
}

namespace {
// The order must follow DistanceUnit, whose values index this table.
constexpr const char* kUnitNames[] = {"Feet", "Inches", "Meters", "Centimeters", "Degrees"};
}  // namespace

std::string DistanceUnitName(int unit) {
  return unit >= 0 && unit < 5 ? kUnitNames[unit] : kUnitNames[kCentimeters];
}

int DistanceUnitFromText(std::string_view text, int defaultUnit) {
  for (int unit = 0; unit < 5; ++unit) {
    const std::string_view name = kUnitNames[unit];
    if (platform::EqualsIgnoringCase(name, text)) {
      return unit;
    }
  }
  return defaultUnit;
}

}  // namespace orvo::app
