#pragma once
// The distance-unit lists of the dialogs: kind 0 the four length units, kind 1 those and
// "Degrees", kind 2 the single item "% of screen".

#include "app/dialog/control_host.h"

namespace orvo::behaviors {

enum DistanceUnitComboKind : int { kLengthUnits = 0, kLengthAndAngleUnits = 1, kPercentOfScreen = 2 };

inline constexpr const char* kPercentOfScreenText = "% of screen";

// Refills the list `id`. Kinds 0 and 1 select the first item that begins with the text selected
// before (letter case ignored; none when nothing was selected or nothing matches); kind 2
// selects its one item.
void FillDistanceUnitCombo(app::ControlHost& controls, int id, int kind);

}  // namespace orvo::behaviors
