#pragma once
// The choices that the behaviour editor offers for some fields, as (text, stored value) in the
// order the editor lists them.

#include <array>

namespace orvo::behaviors {

struct NamedValue {
  const char* text;
  int value;
};

// Repeat intervals of the time condition [s]; 0 fires once.
inline constexpr std::array<NamedValue, 11> BehaviorRepeatIntervals = {{
    {"Once", 0},
    {"Hourly", 3600},
    {"Twice a day", 43200},
    {"Daily", 86400},
    {"Weekly", 604800},
    {"Every minute", 60},
    {"Every 5 minutes", 300},
    {"Every 10 minutes", 600},
    {"Every 15 minutes", 900},
    {"Every 20 minutes", 1200},
    {"Every 30 minutes", 1800},
}};

// Video lengths of the record action [s].
inline constexpr std::array<NamedValue, 7> BehaviorRecordDurations = {{
    {"5 sec", 5},
    {"10 sec", 10},
    {"15 sec", 15},
    {"20 sec", 20},
    {"30 sec", 30},
    {"45 sec", 45},
    {"60 sec", 60},
}};

// TIME_AM, TIME_PM.
inline constexpr std::array<const char*, 2> BehaviorTimeModifierTexts = {"A.M.", "P.M."};

// DIRECTION_FORWARD to DIRECTION_LEFT.
inline constexpr std::array<const char*, 4> BehaviorDirectionTexts = {"Forward", "Backward",
                                                                      "Right", "Left"};

}  // namespace orvo::behaviors
