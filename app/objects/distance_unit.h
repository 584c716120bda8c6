#pragma once
// Distance units of object distances and behaviours, with their names in the object library's
// index file.

#include <string>
#include <string_view>

namespace orvo::app {

enum DistanceUnit { kFeet = 0, kInches = 1, kMeters = 2, kCentimeters = 3, kDegrees = 4 };

// "Feet", "Inches", "Meters", "Centimeters", "Degrees"; "Centimeters" for another number.
std::string DistanceUnitName(int unit);
// The unit named (without regard to case); `defaultUnit` for an unknown name.
int DistanceUnitFromText(std::string_view text, int defaultUnit = kCentimeters);

}  // namespace orvo::app
