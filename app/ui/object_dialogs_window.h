#pragma once
// The object library's dialogs in the running program: the Add, Modify and Capture Object
// dialogs over the main window, with View Object and the feature view.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "app/object_dialogs/object_dialogs_service.h"
#include "app/recognition/live_vision.h"

namespace orvo::app::ui {

class ObjectDialogsWindow {
 public:
  // Attaches itself to the vision's object library until destroyed.
  ObjectDialogsWindow(QWidget* owner, Prompts& prompts, CLiveVision& vision, const std::string& programFolder);
  ~ObjectDialogsWindow();
  ObjectDialogsWindow(const ObjectDialogsWindow&) = delete;
  ObjectDialogsWindow& operator=(const ObjectDialogsWindow&) = delete;

 private:
  QPointer<QWidget> m_owner;
  CLiveVision& m_vision;
  int m_preferredUnit = -1;
  ObjectDlgEnvironment m_environment;
  ObjectDialogsService m_service;
};

}  // namespace orvo::app::ui
