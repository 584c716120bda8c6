#pragma once
// Building a dialog's widgets from its table (dialog_table.h): every window's view does it the
// same way. Each row's widget gets the object name "control-<id>" and the property
// "controlId", and joins the tab chain in the table's order.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

#include "app/dialog/dialog_table.h"

namespace orvo::app::ui {

inline QRect ToQRect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The widgets of the table's rows, by identifier; `build` makes each one on the parent.
std::map<int, QPointer<QWidget>> BuildDialogWidgets(
    DialogTable table, const std::function<QWidget*(const ControlSpec&)>& build);

// The widget of a row of one of the plain kinds (edits, spins, combo boxes, list boxes, push
// buttons, check boxes, radio buttons, labels, group boxes) on `parent` at its rectangle; null for the kinds a window draws itself (skin,
// focus and colour buttons, thumbnail combo box, tab name edit).
QWidget* BuildPlainControl(const ControlSpec& spec, QWidget* parent);
// BuildPlainControl with the row's label text at its label rectangle (when it has one), as the
// label of the control.
QWidget* BuildLabelledPlainControl(const ControlSpec& spec, QWidget* parent);

}  // namespace orvo::app::ui
