#pragma once
// The controller debug window of the control thread on Qt: made (view and logic) when the
// thread starts and destroyed before it stops. GUI thread.

#include <memory>
#include <string>

#include "app/control/control_thread.h"

namespace orvo::app {
class CControllerDebugDlg;
}

namespace orvo::app::ui {

class ControllerDebugView;

class ControllerDebugWindow final : public ControlThreadWindow {
 public:
  explicit ControllerDebugWindow(std::string configFile = "config.txt");
  ~ControllerDebugWindow() override;

  void Create(CControlThread& thread) override;
  void Destroy() override;

  // While made, else null.
  ControllerDebugView* View() const { return m_view.get(); }
  CControllerDebugDlg* Dialog() const { return m_dialog.get(); }

 private:
  const std::string m_configFile;
  std::unique_ptr<ControllerDebugView> m_view;
  std::unique_ptr<CControllerDebugDlg> m_dialog;
};

}  // namespace orvo::app::ui
