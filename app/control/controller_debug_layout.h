#pragma once
// The controller debug window's table: its controls by identifier, with their labels, and the
// window's size and caption.

#include "app/dialog/dialog_table.h"

namespace orvo::app {

namespace debug_ids {
inline constexpr int kActiveController = 1096;      // combo box: the controller names
inline constexpr int kControllerInfo = 1097;        // the running controller's report
inline constexpr int kControllerParameters = 1098;  // list box: its tuning names
inline constexpr int kParameterValue = 1099;        // edit: the value to set
inline constexpr int kChangeParamValue = 1100;      // button
}  // namespace debug_ids

inline constexpr const char* kControllerDebugCaption = "Controller Debug Window";
inline constexpr int kControllerDebugWidth = 300;
inline constexpr int kControllerDebugHeight = 522;

DialogTable ControllerDebugLayout();

}  // namespace orvo::app
