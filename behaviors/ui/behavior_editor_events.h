#pragma once
// Forwards the behaviour editor's events that are not commands from the main window's widgets
// to the behaviour set: the user's edits of the phrase, play-file and speech edits (the inputs
// that exclude each other), the user's choices in the move target and unit lists, and the focus loss, Enter and Escape of the tab-name edits.

#include <QObject>

#include "app/ui/qt_control_host.h"
#include "behaviors/behavior_set.h"

namespace orvo::app::ui {

class BehaviorEditorEvents final : public QObject {
 public:
  BehaviorEditorEvents(QtControlHost& controls, behaviors::CBehaviorSet& set);

  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  QtControlHost& m_controls;
  behaviors::CBehaviorSet& m_set;
};

}  // namespace orvo::app::ui
