#pragma once
// What a component asks of its dialog's window as a whole (the controls are reached through
// the control host): its title, repainting part of it, its timers, minimising, coming to the
// front and ending the dialog. GUI thread only.

#include <string_view>

#include "app/dialog/dialog_table.h"

namespace orvo::app {

class DialogFrame {
 public:
  virtual ~DialogFrame() = default;

  virtual void SetTitle(std::string_view title) = 0;
  // Marks an area of the client (for example a gauge) to be painted again.
  virtual void Invalidate(const Rect& area) = 0;

  // Starts (or restarts) timer `id` with the period; the dialog's OnTimer(id) runs on the GUI
  // thread each period. KillTimer stops it; an unknown timer is no error.
  virtual void SetTimer(int id, int periodMs) = 0;
  virtual void KillTimer(int id) = 0;

  virtual void Minimize() = 0;
  // Shows the window in front of the others, restored when it was minimised.
  virtual void BringToFront() = 0;

  // Ends the dialog with the result: the window is destroyed (its OnDestroy runs) and the
  // modal run that showed it returns the result.
  virtual void EndDialog(int result) = 0;
};

}  // namespace orvo::app
