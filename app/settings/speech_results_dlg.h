#pragma once
// The Speech Recognition Results window: a small modeless window in which speech recognition
// shows what it heard. "Clear" empties the text; "Close" only hides the window (the text stays
// until Clear). The speech part creates it hidden at the main window's start and destroys it
// with the main window; SpeechResultsWindow is how it reaches the window. GUI thread.

#include <string_view>

#include "app/dialog/control_host.h"
#include "app/dialog/dialog_table.h"
#include "app/dialog/modeless_frame.h"

namespace orvo::app {

class CSpeechResultsDlg {
 public:
  static constexpr int kTemplate = 154;
  static constexpr int kText = 1102;
  static constexpr int kClear = 1103;
  static constexpr int kClose = 2;
  static constexpr const char* kCaption = "Speech Recognition Results";

  static DialogTable Table();
  static Rect Size();

  CSpeechResultsDlg(ControlHost& controls, ModelessFrame& frame);

  void OnInitDialog();
  void OnCommand(int id);
  // Adds a line of recognised text at the end.
  void AddText(std::string_view text);
  // Shows the window (speech recognition opens it).
  void Show();

 private:
  ControlHost& m_controls;
  ModelessFrame& m_frame;
};

// The window as the speech part sees it: made hidden, destroyed at the end.
class SpeechResultsWindow {
 public:
  virtual ~SpeechResultsWindow() = default;
  virtual void Create() = 0;
  virtual void Destroy() = 0;
  // While made, else null.
  virtual CSpeechResultsDlg* Dialog() = 0;
};

}  // namespace orvo::app
