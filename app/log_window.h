#pragma once
// What the application log needs of the window that shows it (the main window, which keeps the
// log list). Called on the GUI thread only.

#include <string_view>

namespace orvo::app {

class LogWindow {
 public:
  virtual ~LogWindow() = default;
  // Adds one line (time stamp and message, no line end) to the end of the log list; also
  // relays it to a logged-in controlling PC where there is one.
  virtual void ShowLogLine(std::string_view line) = 0;
  // Empties the log list.
  virtual void ClearLogWindow() = 0;
  // Tells the user the log file could not be written (a message box with this text).
  virtual void ShowLogError(std::string_view message) = 0;
};

}  // namespace orvo::app
