#pragma once
// The application's shell on Qt: makes the robot core, builds the main window (its view over
// the skin and its logic) with the control thread and its debug window, runs it until it ends,
// routes the arrow keys of its controls to the application's message filter, and turns SIGINT
// and SIGTERM into the window's close command (ending any open dialog first). However the window ends, the control thread is
// joined and the motors are switched off before RunMainWindow returns.

#include <string>

#include "app/app_object/robot_control_app.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "app/ui/qt_prompts.h"

namespace orvo::app::ui {

class CMainWindowView;

class QtAppShell final : public AppShell {
 public:
  QtAppShell(QtPrompts& prompts, QtGuiDispatcher& dispatcher, std::string programFolder);

  // The application object whose main window this shell runs.
  void SetApp(CRobotControlApp* app) { m_app = app; }

  std::string ExchangeTitle(std::string title) override;
  int RunMainWindow(const std::string& commandLineFile) override;
  void BringMainWindowToFront() override;

 private:
  QtPrompts& m_prompts;
  QtGuiDispatcher& m_dispatcher;
  const std::string m_programFolder;
  CRobotControlApp* m_app = nullptr;
  CMainWindowView* m_view = nullptr;  // while the main window runs
};

}  // namespace orvo::app::ui
