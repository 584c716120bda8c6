/*
 * Turns the rows of a dialog table into Qt widgets. BuildDialogWidgets walks the table and calls
 * the window's own build function for each row, then names the widget and links it into the tab
 * chain. That function can use BuildPlainControl or BuildLabelledPlainControl for the plain kinds
 * and must make the others itself. The widgets belong to the parent they are made on, not to the
 * returned map.
 */
#include "app/ui/dialog_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>

#include "app/ui/display_text.h"
#include "app/ui/spin_buttons.h"

namespace orvo::app::ui {

namespace {

constexpr int kTwoLines = 36;  // [px] the height of a label that wraps its text

}  // namespace

std::map<int, QPointer<QWidget>> BuildDialogWidgets(
    DialogTable table, const std::function<QWidget*(const ControlSpec&)>& build) {
  // The entries do not own their widgets and turn null when the parent deletes them.
  std::map<int, QPointer<QWidget>> widgets;
  QWidget* previous = nullptr;
  for (const ControlSpec& spec : table) {
    // The build function must not return null, since the result is used at once.
    QWidget* widget = build(spec);
    widget->setObjectName(QStringLiteral("control-%1").arg(spec.id));
    widget->setProperty("controlId", spec.id);
    // Tab skips such a widget, but a click can still give it the focus.
    if (!spec.tabStop) widget->setFocusPolicy(Qt::ClickFocus);
    // Linking neighbours is enough for the whole chain: rows A, B, C give A to B, then B to C.
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
    // With a repeated identifier the map keeps the first widget; later ones are still built and
    // still join the tab chain.
    widgets.emplace(spec.id, widget);
  }
  return widgets;
}

// Makes the widget by kind and places it in a single step at the end. Kinds that differ only in
// being editable share a case and are told apart inside it.
QWidget* BuildPlainControl(const ControlSpec& spec, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (spec.kind) {
    case ControlKind::MultiLineEdit:
    case ControlKind::ReadOnlyMultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      // Otherwise Tab would type a tab character and the keyboard could not leave the field.
      edit->setTabChangesFocus(true);
      edit->setReadOnly(spec.kind == ControlKind::ReadOnlyMultiLineEdit);
      widget = edit;
      break;
    }
    case ControlKind::DropDownCombo:
    case ControlKind::DropListCombo: {
      auto* combo = new QComboBox(parent);
      // A drop-down combo takes typed text, a drop list only its entries.
      combo->setEditable(spec.kind == ControlKind::DropDownCombo);
      widget = combo;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      // Lets the list measure one item instead of each one, so all items must have the same
      // height.
      list->setUniformItemSizes(true);
      widget = list;
      break;
    }
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit: {
      auto* edit = new QLineEdit(parent);
      edit->setReadOnly(spec.kind == ControlKind::ReadOnlyEdit);
      if (spec.kind == ControlKind::ReadOnlyEdit) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      edit->setTextMargins(1, 0, 1, 0);
      widget = edit;
      break;
    }
    case ControlKind::DigitsEdit:
    case ControlKind::SpinEdit: {
      auto* edit = new QLineEdit(parent);
      if (spec.kind == ControlKind::DigitsEdit) {
        // An empty text passes, and the number of digits is unlimited, so the reader of the field
        // must handle both. The edit owns the validator and deletes it.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      } else {
        edit->setReadOnly(true);  // only its spin changes it
      }
      edit->setTextMargins(1, 0, 1, 0);
      widget = edit;
      break;
    }
    case ControlKind::Spin:
      widget = new SpinButtons(spec, parent);
      break;
    case ControlKind::TabStrip: {
      auto* tabs = new QTabBar(parent);
      // Tabs keep the width of their text instead of stretching over the strip.
      tabs->setExpanding(false);
      widget = tabs;
      break;
    }
    case ControlKind::IpAddress: {
      // Four numbers and their dots; the logic checks each number's range.
      auto* edit = new QLineEdit(parent);
      // Each part may be empty or have up to three digits, so that half-typed input is accepted:
      // 1..2 and 999 pass, while 1234 or a fifth part does not.
      edit->setValidator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), edit));
      edit->setTextMargins(1, 0, 1, 0);
      widget = edit;
      break;
    }
    case ControlKind::PushButton:
      widget = new QPushButton(ToDisplay(spec.label), parent);
      break;
    case ControlKind::CheckBox:
      widget = new QCheckBox(ToDisplay(spec.label), parent);
      break;
    case ControlKind::RadioButton:
      widget = new QRadioButton(ToDisplay(spec.label), parent);
      break;
    case ControlKind::Label: {
      auto* label = new QLabel(ToDisplay(spec.label), parent);
      // A label 36 pixels high wraps, one of 35 stays on a single line.
      label->setWordWrap(spec.rect.height >= kTwoLines);  // a text given room for more lines
      widget = label;
      break;
    }
    case ControlKind::Icon: {
      auto* picture = new QLabel(parent);
      picture->setPixmap(QApplication::windowIcon().pixmap(spec.rect.width, spec.rect.height));
      widget = picture;
      break;
    }
    case ControlKind::GroupBox:
      widget = new QGroupBox(ToDisplay(spec.label), parent);
      break;
    case ControlKind::SkinButton:
    case ControlKind::FocusCheck:
    case ControlKind::FocusRadio:
    case ControlKind::FocusToggle:
    case ControlKind::TabNameEdit:
    case ControlKind::ThumbnailCombo:
    case ControlKind::ColorButton:
      // Leaves before the placing below, as there is no widget to place. The switch has no
      // default, so a compiler can warn when a new kind is not listed.
      return nullptr;
  }
  widget->setGeometry(ToQRect(spec.rect));
  return widget;
}

QWidget* BuildLabelledPlainControl(const ControlSpec& spec, QWidget* parent) {
  QWidget* widget = BuildPlainControl(spec, parent);
  // An empty label rectangle means no separate label; buttons, for example, carry the text
  // themselves.
  if (!spec.labelRect.Empty()) {
    auto* label = new QLabel(ToDisplay(spec.label), parent);
    label->setGeometry(ToQRect(spec.labelRect));
    // As the label's buddy, the control gets the focus when a shortcut marked with & in the label
    // text is pressed.
    label->setBuddy(widget);
  }
  return widget;
}

}  // namespace orvo::app::ui
