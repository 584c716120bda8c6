#include "app/ui/dialog_builder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/ui/display_text.h"

namespace orvo::app::ui {

std::map<int, QPointer<QWidget>> BuildDialogWidgets(
    DialogTable table, const std::function<QWidget*(const ControlSpec&)>& build) {
  std::map<int, QPointer<QWidget>> widgets;
  QWidget* previous = nullptr;
  for (const ControlSpec& spec : table) {
    QWidget* widget = build(spec);
    widget->setObjectName(QStringLiteral("control-%1").arg(spec.id));
    widget->setProperty("controlId", spec.id);
    if (!spec.tabStop) widget->setFocusPolicy(Qt::ClickFocus);
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
    widgets.emplace(spec.id, widget);
  }
  return widgets;
}

QWidget* BuildPlainControl(const ControlSpec& spec, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (spec.kind) {
    case ControlKind::MultiLineEdit:
    case ControlKind::ReadOnlyMultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setTabChangesFocus(true);
      edit->setReadOnly(spec.kind == ControlKind::ReadOnlyMultiLineEdit);
      widget = edit;
      break;
    }
    case ControlKind::DropDownCombo:
    case ControlKind::DropListCombo: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(spec.kind == ControlKind::DropDownCombo);
      widget = combo;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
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
    case ControlKind::PushButton:
      widget = new QPushButton(ToDisplay(spec.label), parent);
      break;
    case ControlKind::SkinButton:
    case ControlKind::FocusCheck:
    case ControlKind::FocusRadio:
    case ControlKind::FocusToggle:
    case ControlKind::TabNameEdit:
    case ControlKind::ThumbnailCombo:
    case ControlKind::ColorButton:
      return nullptr;
  }
  widget->setGeometry(ToQRect(spec.rect));
  return widget;
}

QWidget* BuildLabelledPlainControl(const ControlSpec& spec, QWidget* parent) {
  QWidget* widget = BuildPlainControl(spec, parent);
  if (!spec.labelRect.Empty()) {
    auto* label = new QLabel(ToDisplay(spec.label), parent);
    label->setGeometry(ToQRect(spec.labelRect));
    label->setBuddy(widget);
  }
  return widget;
}

}  // namespace orvo::app::ui
