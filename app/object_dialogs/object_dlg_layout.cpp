/*
 * Holds the fixed table of the object dialog's controls and hands it out through ObjectDlgLayout.
 * The same table serves all three modes; CObjectDlg enables or disables controls by their ids.
 */
#include "app/object_dialogs/object_dlg_layout.h"

#include <array>

namespace orvo::app {
namespace {

using namespace object_dlg_ids;

// The order of the entries is the tab order. The array's size is deduced, so a new control needs
// just its entry. The right column ends at 330 + 80 = 410 and the bottom row at 214 + 26 = 240,
// which leaves 10 pixels inside the 420 by 250 client area.
constexpr std::array kControls = {
    ControlSpec{kName, ControlKind::Edit, "Name:", {110, 12, 210, 22}, {10, 15, 95, 18}},
    ControlSpec{kImageFile, ControlKind::Edit, "Image file:", {110, 42, 210, 22}, {10, 45, 95, 18}},
    ControlSpec{kBrowseImage, ControlKind::PushButton, "Browse...", {330, 42, 80, 24}},
    ControlSpec{kView, ControlKind::PushButton, "View...", {110, 72, 100, 24}},
    ControlSpec{kViewFeatures, ControlKind::PushButton, "View Features...", {220, 72, 120, 24}},
    ControlSpec{kDistance, ControlKind::Edit, "Distance:", {110, 106, 90, 22}, {10, 109, 95, 18}},
    ControlSpec{kUnit, ControlKind::DropListCombo, "", {210, 106, 110, 24}, {}, 0, 120},
    ControlSpec{kSoundFile, ControlKind::Edit, "Sound file:", {110, 140, 210, 22}, {10, 143, 95, 18}},
    ControlSpec{kBrowseSound, ControlKind::PushButton, "Browse...", {330, 140, 80, 24}},
    ControlSpec{kPhrase, ControlKind::Edit, "Phrase:", {110, 172, 210, 22}, {10, 175, 95, 18}},
    ControlSpec{kTryIt, ControlKind::PushButton, "Try It", {330, 172, 80, 24}},
    ControlSpec{kOk, ControlKind::PushButton, "OK", {230, 214, 85, 26}},
    ControlSpec{kCancel, ControlKind::PushButton, "Cancel", {325, 214, 85, 26}},
};

}  // namespace

DialogTable ObjectDlgLayout() { return kControls; }

}  // namespace orvo::app
