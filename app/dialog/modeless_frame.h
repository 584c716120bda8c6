#pragma once
// The frame of a modeless dialog, a window that lives beside the main window (such as the
// controller debug window): besides what every dialog frame does, it is shown and hidden on
// its own and placed on the screen. GUI thread only.

#include "app/dialog/dialog_frame.h"

namespace orvo::app {

class ModelessFrame : public DialogFrame {
 public:
  // Shows or hides the window; hiding does not destroy it.
  virtual void ShowWindow(bool visible) = 0;
  virtual bool IsWindowVisible() const = 0;
  // Places the window's top-left corner at the screen position, keeping its size, its place
  // among the windows and which window is active.
  virtual void MoveTo(int x, int y) = 0;
};

}  // namespace orvo::app
