#pragma once
// Shorthands for the rows of the settings and behaviour pages' tables. Labels that no rule addresses carry
// identifiers from kStaticIds on, as static texts of a dialog do.

#include <string_view>

#include "app/dialog/dialog_table.h"

namespace orvo::app {

inline constexpr int kStaticIds = 3000;

// The size of every behaviour page.
inline constexpr Rect kPageSize{0, 0, 480, 300};

// A control with its label text at `labelRect` (empty: the label is the caption).
inline ControlSpec Row(int id, ControlKind kind, std::string_view label, Rect rect, Rect labelRect = {}) {
  ControlSpec spec;
  spec.id = id;
  spec.kind = kind;
  spec.label = label;
  spec.rect = rect;
  spec.labelRect = labelRect;
  return spec;
}

// A radio button of set `group`.
inline ControlSpec Radio(int id, std::string_view label, Rect rect, int group) {
  ControlSpec spec = Row(id, ControlKind::RadioButton, label, rect);
  spec.group = group;
  return spec;
}

// The arrows of a spin beside edit `buddy`, stepping its number within low..high.
inline ControlSpec Spin(int id, int buddy, Rect rect, int low, int high, int step = 1) {
  ControlSpec spec = Row(id, ControlKind::Spin, {}, rect);
  spec.buddy = buddy;
  spec.low = low;
  spec.high = high;
  spec.step = step;
  spec.tabStop = false;
  return spec;
}

// An edit that only its spin changes, with the spin (`spinId`) at its right edge and its label
// to the left.
template <typename Table>
void AddSpinEdit(Table& table, int id, int spinId, std::string_view label, Rect labelRect, Rect rect, int low,
                 int high, int step = 1) {
  table.push_back(Row(id, ControlKind::SpinEdit, label, Rect{rect.x, rect.y, rect.width - 16, rect.height},
                      labelRect));
  table.push_back(Spin(spinId, id, Rect{rect.Right() - 16, rect.y, 16, rect.height}, low, high, step));
}

}  // namespace orvo::app
