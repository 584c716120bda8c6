/*
 * Lays out the debug window as a constant table of controls in a single column, with the same
 * margin at the left and right. The rectangles are fixed first, and labels are derived from them,
 * so moving a control moves its label too.
 */
#include "app/control/controller_debug_layout.h"

#include <array>

namespace orvo::app {
namespace {

using K = ControlKind;
constexpr int kMargin = 10;
constexpr int kInner = kControllerDebugWidth - 2 * kMargin;
constexpr int kLabelHeight = 16;

constexpr Rect LabelAbove(const Rect& control) {
  // The label ends 2 pixels above its control: for the combo box at y = 28 it starts at 10 and
  // ends at 26.
  return Rect{control.x, control.y - kLabelHeight - 2, control.width, kLabelHeight};
}

constexpr Rect kComboRect{kMargin, 28, kInner, 24};
constexpr Rect kInfoRect{kMargin, 78, kInner, 250};
constexpr Rect kParametersRect{kMargin, 356, kInner, 100};
constexpr Rect kValueRect{kMargin, 484, 150, 26};
// 158 is the value edit's width of 150 plus a gap of 8; taking it off kInner keeps the right edge
// in line with the lists.
constexpr Rect kChangeRect{kMargin + 158, 484, kInner - 158, 26};

constexpr std::array<ControlSpec, 5> kTable{{
    {debug_ids::kActiveController, K::DropListCombo, "Active Controller", kComboRect,
     LabelAbove(kComboRect), 0, 260},
    {debug_ids::kControllerInfo, K::ReadOnlyMultiLineEdit, "Controller Info", kInfoRect,
     LabelAbove(kInfoRect)},
    {debug_ids::kControllerParameters, K::ListBox, "Controller Parameters", kParametersRect,
     LabelAbove(kParametersRect)},
    {debug_ids::kParameterValue, K::Edit, "Parameter Value", kValueRect, LabelAbove(kValueRect)},
    {debug_ids::kChangeParamValue, K::PushButton, "Change Param Value", kChangeRect},
}};

}  // namespace

DialogTable ControllerDebugLayout() { return kTable; }

}  // namespace orvo::app
