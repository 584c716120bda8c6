#include "behaviors/ui/behavior_editor_events.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/main_window/control_ids.h"

namespace orvo::app::ui {

BehaviorEditorEvents::BehaviorEditorEvents(QtControlHost& controls, behaviors::CBehaviorSet& set)
    : m_controls(controls), m_set(set) {
  // Only the user's edits: the editor's own filling of the controls changes nothing else.
  for (int id : {ids::kSoundRecognize, ids::kPlayFileName, ids::kPlaySpeakPhrase}) {
    if (auto* edit = qobject_cast<QLineEdit*>(controls.Widget(id)); edit != nullptr) {
      connect(edit, &QLineEdit::textEdited, this, [this, id] { m_set.OnEditChange(id); });
    }
  }
  for (int id : {ids::kMoveObjectName, ids::kMoveDirection, ids::kMoveDistanceUnits}) {
    if (auto* combo = qobject_cast<QComboBox*>(controls.Widget(id)); combo != nullptr) {
      connect(combo, &QComboBox::activated, this, [this, id] { m_set.OnSelectionChange(id); });
    }
  }
  // The object library's selection, also when the program selects a new object.
  if (auto* combo = qobject_cast<QComboBox*>(controls.Widget(ids::kObjectLibrary)); combo != nullptr) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { m_set.OnSelectionChange(ids::kObjectLibrary); });
  }
  for (int id : ids::kTabNameEdits) {
    if (QWidget* edit = controls.Widget(id); edit != nullptr) edit->installEventFilter(this);
  }
  // The distance edits refuse text that is not a number when they lose the focus.
  for (int id : {ids::kMoveStopDistance, ids::kMoveDistance}) {
    if (QWidget* edit = controls.Widget(id); edit != nullptr) edit->installEventFilter(this);
  }
}

bool BehaviorEditorEvents::eventFilter(QObject* object, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(object);
  const int id = widget != nullptr ? m_controls.IdOf(widget) : 0;
  if (id == 0) return false;
  if (event->type() == QEvent::FocusOut) {
    m_set.OnKillFocus(id);
    return false;
  }
  if (event->type() == QEvent::KeyPress && id != ids::kMoveStopDistance && id != ids::kMoveDistance) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      m_set.OnTabNameKey(key != Qt::Key_Escape);
      return true;
    }
  }
  return false;
}

}  // namespace orvo::app::ui
