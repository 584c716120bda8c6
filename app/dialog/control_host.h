#pragma once
// How a component reaches the controls of its dialog: by control identifier, never through a
// widget. The window toolkit implements it over the widgets it built from the dialog's table
// (dialog_table.h); tests use the recording implementation (app/tests/recording_control_host.h).
// Texts are the program's 8-bit text (shown as UTF-8, with a Windows-1252 fallback for bytes
// that are not valid UTF-8). GUI thread only.
//
// An identifier that the dialog does not have is a programming error: the call does nothing,
// reads give empty values, and the host remembers the identifier (UnknownIds) so that a test
// can insist that every identifier the logic uses exists.

#include <set>
#include <string>
#include <string_view>

namespace orvo::app {

class ControlHost {
 public:
  virtual ~ControlHost() = default;

  // The window text: an edit's contents, a combo box's edit field or selected text, a button's
  // caption.
  virtual void SetText(int id, std::string_view text) = 0;
  virtual std::string GetText(int id) const = 0;

  // Check boxes and radio buttons.
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool GetCheck(int id) const = 0;

  // Colour buttons: a COLORREF (0x00BBGGRR, red in the low byte), or -1 for none.
  virtual void SetColor(int id, int colorref) = 0;
  virtual int GetColor(int id) const = 0;

  virtual void Enable(int id, bool enabled) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void Show(int id, bool visible) = 0;
  virtual bool IsVisible(int id) const = 0;

  // Combo boxes and list boxes: items in order, the selected one (-1: none), and for list boxes
  // and multi-line edits the index of the line shown at the top (as far as the lines reach: a
  // high index shows the last lines).
  virtual void ResetItems(int id) = 0;
  virtual int AddItem(int id, std::string_view text) = 0;  // its index; -1 when refused
  virtual void DeleteItem(int id, int index) = 0;
  virtual int ItemCount(int id) const = 0;
  virtual std::string ItemText(int id, int index) const = 0;
  virtual void SetSelection(int id, int index) = 0;
  virtual int GetSelection(int id) const = 0;
  virtual void SetTopIndex(int id, int index) = 0;

  // The keyboard focus: the control that has it, 0 when none of the dialog's does. SetFocus(0)
  // gives it to the dialog itself.
  virtual void SetFocus(int id) = 0;
  virtual int GetFocus() const = 0;

  // Repaints the control now.
  virtual void Redraw(int id) = 0;

  // Whether the Tab key stops at the control. Hosts whose controls are all tab stops keep
  // them so and need not record it.
  virtual void SetTabStop(int /*id*/, bool /*tabStop*/) {}

  // Identifiers used that the dialog does not have.
  virtual std::set<int> UnknownIds() const = 0;
};

}  // namespace orvo::app
