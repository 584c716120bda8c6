/*
 * Builds the palette on first use, keeps that one list, and maps a chosen command back to its
 * item's data. The mapping relies on command n standing at index n - 1.
 */
#include "app/colors/color_menu.h"

#include <algorithm>

namespace orvo::app {
namespace {

std::vector<ColorMenuItem> MakeItems() {
  std::vector<ColorMenuItem> items;
  items.push_back({1, kColorFromCamera, false});
  int levels[6];
  // The products truncate to 0, 51, 102, 153, 204 and 256; min brings the last down to 255.
  for (int i = 0; i < 6; ++i) levels[i] = std::min(255, static_cast<int>(i * 51.2));
  int k = 0;
  for (int r : levels) {
    for (int g : levels) {
      for (int b : levels) {
        // k = 24 gets command 26 and opens the second colour column.
        items.push_back({k + 2, ColorRefOf(r, g, b), k % kColorMenuColumnLength == 0});
        ++k;
      }
    }
  }
  return items;
}

}  // namespace

const std::vector<ColorMenuItem>& CColorMenu::Items() {
  static const std::vector<ColorMenuItem> items = MakeItems();
  return items;
}

COLORREF CColorMenu::ColorOfCommand(int command, COLORREF current) {
  const auto& items = Items();
  if (command < 1 || command > static_cast<int>(items.size())) return current;
  return items[static_cast<std::size_t>(command - 1)].data;
}

COLORREF CColorMenu::Track(ColorMenuPopup& popup, int x, int y, COLORREF current) {
  const std::optional<int> command = popup.Track(Items(), x - kColorMenuOffsetX, y);
  return command ? ColorOfCommand(*command, current) : current;
}

}  // namespace orvo::app
