#pragma once
// The table of the object dialog (Add, Modify and Capture Object) and the View Object window.

#include "app/dialog/dialog_table.h"

namespace orvo::app {

namespace object_dlg_ids {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kName = 1021;
inline constexpr int kImageFile = 1022;
inline constexpr int kSoundFile = 1023;
inline constexpr int kBrowseImage = 1024;
inline constexpr int kBrowseSound = 1025;
inline constexpr int kPhrase = 1026;
inline constexpr int kTryIt = 1027;
inline constexpr int kView = 1028;
inline constexpr int kViewFeatures = 1029;
inline constexpr int kDistance = 1067;
inline constexpr int kUnit = 1068;
}  // namespace object_dlg_ids

// The object dialog's template number (its help page).
inline constexpr int kObjectDlgTemplate = 139;
// The controls of the object dialog in tab order, with their labels.
DialogTable ObjectDlgLayout();
// The size of the object dialog's client area.
inline constexpr int kObjectDlgWidth = 420;
inline constexpr int kObjectDlgHeight = 250;

}  // namespace orvo::app
