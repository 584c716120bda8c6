/*
 * Passes button commands and recognised lines on to the control host and the frame it was given.
 * It keeps no text itself: AddText reads the edit control, extends what it finds and writes it
 * back, so clearing the control is all that Clear needs. Host and frame are held as references and
 * must outlive the object.
 */
#include "app/settings/speech_results_dlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/dialog/page_table.h"

namespace orvo::app {

namespace {


const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = {
      Row(CSpeechResultsDlg::kText, ControlKind::ReadOnlyMultiLineEdit, {}, Rect{8, 8, 304, 140}),
      Row(CSpeechResultsDlg::kClear, ControlKind::PushButton, "Clear", Rect{8, 156, 80, 26}),
      Row(CSpeechResultsDlg::kClose, ControlKind::PushButton, "Close", Rect{232, 156, 80, 26}),
  };
  return table;
}

}  // namespace

DialogTable CSpeechResultsDlg::Table() { return Layout(); }
Rect CSpeechResultsDlg::Size() { return Rect{0, 0, 320, 190}; }

CSpeechResultsDlg::CSpeechResultsDlg(ControlHost& controls, ModelessFrame& frame)
    : m_controls(controls), m_frame(frame) {}

void CSpeechResultsDlg::OnInitDialog() { m_frame.SetTitle(kCaption); }

void CSpeechResultsDlg::OnCommand(int id) {
  if (id == kClear) {
    m_controls.SetText(kText, "");
  } else if (id == kClose) {
    m_frame.ShowWindow(false);
  }
}

void CSpeechResultsDlg::AddText(std::string_view text) {
  std::string shown = m_controls.GetText(kText);
  // The break goes before the new line, not after it: "a" and then "b" give "a\r\nb", which has
  // one '\n' and so a top index of 1.
  if (!shown.empty()) shown += "\r\n";
  shown += text;
  m_controls.SetText(kText, shown);
  // The newest line shows: scrolled as far down as the lines go.
  m_controls.SetTopIndex(kText, static_cast<int>(std::count(shown.begin(), shown.end(), '\n')));
}

void CSpeechResultsDlg::Show() {
  m_frame.ShowWindow(true);
  m_frame.BringToFront();
}

}  // namespace orvo::app
