#pragma once
// Units of the distances in behaviours, the object library and the text interface, and their
// conversion to centimetres.

#include <array>
#include <string_view>

namespace orvo::behaviors {

enum DistanceUnit : int {
  UNIT_NONE = -1,
  UNIT_FEET = 0,
  UNIT_INCHES = 1,
  UNIT_METERS = 2,
  UNIT_CENTIMETERS = 3,
  UNIT_DEGREES = 4,
};

// The unit names in unit order.
inline constexpr std::array<const char*, 5> kDistanceUnitNames = {"Feet", "Inches", "Meters",
                                                                   "Centimeters", "Degrees"};

// The name of a unit 0 to 4; the empty text for any other number.
const char* DistanceUnitName(int unit);

// The unit named by the first letter of the text, in either case ('c', 'd', 'f', 'i', 'm');
// `defaultUnit` for any other text, the empty one included.
int DistanceUnitFromText(std::string_view text, int defaultUnit);

// `value` in `unit` as centimetres [cm]; `defaultValue` when the value is exactly 0 or the unit
// is not a length (degrees, none, or an unknown number).
double DistanceToCentimeters(double value, int unit, double defaultValue);

}  // namespace orvo::behaviors
