#pragma once
// The main window's controls: every control of the window, in tab order, at its rectangle in
// the 1024 x 744 client area. The skin (the window's background picture, drawn from this table
// and the skin geometry) puts each picture button's face and each focus button's label exactly
// under its control.

#include "app/dialog/dialog_table.h"

namespace orvo::app {

inline constexpr int kMainWindowWidth = 1024;
inline constexpr int kMainWindowHeight = 744;

// The system's edge size that the object library's heights allow for.
inline constexpr int kSystemEdge = 2;

// The table, in tab order.
DialogTable MainWindowLayout();

// The tab-name edit over tab i (0 to 7): the tab's rectangle narrowed by 5 left, 3 top,
// 2 right and 2 bottom.
Rect TabNameEditRect(int tab);

}  // namespace orvo::app
