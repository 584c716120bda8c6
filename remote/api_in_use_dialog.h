#pragma once
// The API In Use dialog (resource 336) that covers the robot's main window while a program
// controls it through the text interface: its table and the service that runs it modally.
//
// It does not end itself: Esc and the caption's close button do nothing; it ends through its
// Disconnect button (the "Disable API control" box is read by the caller) or when its owner
// ends it because the client left. GUI thread only.

#include <functional>
#include <span>

#include "app/dialog/dialog_table.h"

namespace orvo::remote {

inline constexpr int kApiInUseTemplate = 336;
inline constexpr int kIdDisconnect = 1;
inline constexpr int kIdDisableApiControl = 1261;
inline constexpr const char* kApiInUseCaption = "API In Use";
inline constexpr const char* kApiInUseText =
    "Orvo is currently under API control.\n\nClick Disconnect to return to direct control.";
inline constexpr const char* kDisconnectText = "Disconnect";
inline constexpr const char* kDisableApiControlText = "Disable API control";

std::span<const app::ControlSpec> ApiInUseDialogTable();
app::Rect ApiInUseDialogSize();

// How the dialog ended.
struct ApiInUseResult {
  bool disconnect = false;          // through Disconnect (otherwise ended by its owner)
  bool disableApiControl = false;   // the box was checked
};

// The open dialog as its owner sees it.
class ApiInUseDialog {
 public:
  virtual ~ApiInUseDialog() = default;
  // Ends the dialog as if the client had left.
  virtual void End() = 0;
};

class ApiInUseDialogs {
 public:
  virtual ~ApiInUseDialogs() = default;
  // Runs the dialog modally (the GUI thread's messages keep being handled); `opened` gets its
  // handle when it opens and null when it closes.
  virtual ApiInUseResult RunApiInUse(const std::function<void(ApiInUseDialog*)>& opened) = 0;
};

}  // namespace orvo::remote
