/*
 * Rebuilds a dialog's unit list for the wanted kind and carries the user's choice over by its
 * text, because an old index can stand for another item in the new list.
 */
#include "behaviors/distance_unit_combo.h"

#include <cctype>
#include <string>

#include "behaviors/distance_unit.h"

namespace orvo::behaviors {
namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void FillDistanceUnitCombo(app::ControlHost& controls, int id, int kind) {
  // Index and text are read before ResetItems, since the old item's text is needed after the list
  // has been refilled.
  const int selected = controls.GetSelection(id);
  const std::string remembered = selected >= 0 ? controls.ItemText(id, selected) : std::string();
  controls.ResetItems(id);
  if (kind == kPercentOfScreen) {
    controls.AddItem(id, kPercentOfScreenText);
    controls.SetSelection(id, 0);
    return;
  }
  const int count = kind == kLengthAndAngleUnits ? 5 : 4;
  for (int unit = 0; unit < count; ++unit) controls.AddItem(id, kDistanceUnitNames[static_cast<std::size_t>(unit)]);
  int match = -1;
  // An empty remembered text is a prefix of any name and would pick item 0, hence the guard. With
  // "Degrees" selected in kind 1, a change to kind 0 finds no match among the four names and
  // leaves -1.
  if (selected >= 0) {
    for (int unit = 0; unit < count && match < 0; ++unit) {
      if (StartsWithIgnoringCase(kDistanceUnitNames[static_cast<std::size_t>(unit)], remembered)) match = unit;
    }
  }
  controls.SetSelection(id, match);
}

}  // namespace orvo::behaviors
