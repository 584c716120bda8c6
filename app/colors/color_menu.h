#pragma once
// CColorMenu, the popup palette of colours: a first item meaning "pick the colour from the
// camera", then 216 colours (red, green and blue each over 0, 51, 102, 153, 204, 255, red
// outermost) in nine columns of 24. The view shows the items and reports the command chosen.

#include <optional>
#include <vector>

#include "app/colors/colorref.h"

namespace orvo::app {

struct ColorMenuItem {
  int command = 0;        // 1 the camera item, k + 2 the k-th colour
  COLORREF data = 0;      // kColorFromCamera or the colour
  bool newColumn = false; // the item starts a new column
};

inline constexpr int kColorMenuItemWidth = 19;
inline constexpr int kColorMenuItemHeight = 18;
inline constexpr int kColorMenuCount = 216;
inline constexpr int kColorMenuColumnLength = 24;
// The menu opens this far left of the point asked for.
inline constexpr int kColorMenuOffsetX = 36;

// Shows the menu's items at a point of the screen and waits: the command chosen, nullopt when
// dismissed. The toolkit's popup implements it.
class ColorMenuPopup {
 public:
  virtual ~ColorMenuPopup() = default;
  virtual std::optional<int> Track(const std::vector<ColorMenuItem>& items, int x, int y) = 0;
};

class CColorMenu {
 public:
  static const std::vector<ColorMenuItem>& Items();
  // The menu at (x - 36, y): the colour chosen, kColorFromCamera for the camera item, `current`
  // (which may be kColorNone) when dismissed.
  static COLORREF Track(ColorMenuPopup& popup, int x, int y, COLORREF current);
  // The answer to a command; `current` for a command the menu does not have.
  static COLORREF ColorOfCommand(int command, COLORREF current);
};

}  // namespace orvo::app
