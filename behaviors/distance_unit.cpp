/*
 * Stateless conversions between unit numbers, names and centimetres, in which unusable input
 * yields an empty name or the caller's default.
 */
#include "behaviors/distance_unit.h"

namespace orvo::behaviors {

const char* DistanceUnitName(int unit) {
  // Negative units must be caught before the cast, which would turn them into huge indexes.
  if (unit < 0 || unit >= static_cast<int>(kDistanceUnitNames.size())) return "";
  return kDistanceUnitNames[static_cast<std::size_t>(unit)];
}

int DistanceUnitFromText(std::string_view text, int defaultUnit) {
  if (text.empty()) return defaultUnit;
  switch (text.front()) {
    case 'c': case 'C': return UNIT_CENTIMETERS;
    case 'd': case 'D': return UNIT_DEGREES;
    case 'f': case 'F': return UNIT_FEET;
    case 'i': case 'I': return UNIT_INCHES;
    case 'm': case 'M': return UNIT_METERS;
    default: return defaultUnit;
  }
}

double DistanceToCentimeters(double value, int unit, double defaultValue) {
  // Zero counts as not given: 0 feet with a default of 60.96 returns 60.96, the same as 2 feet.
  if (value == 0.0) return defaultValue;
  switch (unit) {
    case UNIT_FEET: return value * 12.0 * 2.54;
    case UNIT_INCHES: return value * 2.54;
    case UNIT_METERS: return value * 100.0;
    case UNIT_CENTIMETERS: return value;
    default: return defaultValue;
  }
}

}  // namespace orvo::behaviors
