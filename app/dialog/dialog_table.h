#pragma once
// The declarative description of a dialog: one row per control, with its identifier, kind,
// label and rectangle (or, for a range of controls, one row each). The window toolkit builds
// the dialog's widgets from this table and nothing else; the components address the controls
// by identifier through the control host (control_host.h).

#include <span>
#include <string_view>

namespace orvo::app {

// A rectangle in client pixels: left, top, width, height.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }    // one past the last column
  int Bottom() const { return y + height; }  // one past the last row
  bool Contains(int px, int py) const { return px >= x && px < Right() && py >= y && py < Bottom(); }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;

  // From the corners (left, top)-(right, bottom), right and bottom exclusive.
  static constexpr Rect FromCorners(int left, int top, int right, int bottom) {
    return Rect{left, top, right - left, bottom - top};
  }
  // Narrowed by the given amounts on each side.
  constexpr Rect Inset(int left, int top, int right, int bottom) const {
    return Rect{x + left, y + top, width - left - right, height - top - bottom};
  }
};

enum class ControlKind {
  SkinButton,       // picture push button whose face is its rectangle of the skin
  FocusCheck,       // small check box over a picture of its label; reports its focus
  FocusRadio,       // small radio button of a group, likewise
  FocusToggle,      // a check box shown as a lamp (lit when unchecked: the function is on)
  Edit,             // single-line edit
  ReadOnlyEdit,     // single-line edit that only shows a value
  MultiLineEdit,    // edit of several lines
  ReadOnlyMultiLineEdit,  // several lines that only show a text (a report)
  TabNameEdit,      // hidden single-line edit over a behaviour tab, for renaming in place
  DropDownCombo,    // combo box with an edit field
  DropListCombo,    // combo box that only lists
  ThumbnailCombo,   // combo box of pictures (the object library)
  ListBox,          // list of text lines
  ColorButton,      // push button showing a colour swatch
  PushButton,       // plain push button with its label as caption
  CheckBox,         // plain check box with its label as caption
  RadioButton,      // plain radio button of a set (`group`), its label as caption
  Label,            // static text (the label of a control that is enabled with it)
  GroupBox,         // frame with a title around related controls
  DigitsEdit,       // single-line edit that accepts digits only
  SpinEdit,         // edit that only its spin changes: read-only for the keyboard
  Spin,             // up/down arrows that step the number of edit `buddy` within the range
  TabStrip,         // a row of tabs: its items are the tabs, its selection the tab shown
  IpAddress,        // an edit of a dotted IPv4 address ("%u.%u.%u.%u")
  Icon,             // the program's icon
};

struct ControlSpec {
  int id = 0;
  ControlKind kind = ControlKind::Edit;
  std::string_view label;  // caption drawn on the skin (buttons) or the label picture's text
  Rect rect;               // where the control lies
  // Focus buttons: the skin area that shows their label; the controls of a plain dialog: where
  // their label text stands (empty: none).
  Rect labelRect{};
  int group = 0;           // radio buttons: the number of their set (0: none)
  int dropHeight = 0;      // combo boxes: the height of the opened list
  bool tabStop = true;
  // Spin arrows: the edit they change, and the range and step of its number.
  int buddy = 0;
  int low = 0;
  int high = 0;
  int step = 1;
};

// A dialog's table, in tab order.
using DialogTable = std::span<const ControlSpec>;

// The row of an identifier; null when the table has none.
const ControlSpec* FindControl(DialogTable table, int id);

}  // namespace orvo::app
