/*
 * Makes the controller debug view and its logic as a pair and takes them down again. Create
 * connects the two before the logic initialises, and Destroy, which the destructor also runs,
 * separates them before either is deleted. Destroy does nothing when there is no pair.
 */
#include "app/ui/controller_debug_window.h"

#include "app/control/controller_debug_dlg.h"
#include "app/ui/controller_debug_view.h"

namespace orvo::app::ui {

ControllerDebugWindow::ControllerDebugWindow(std::string configFile)
    : m_configFile(std::move(configFile)) {}

ControllerDebugWindow::~ControllerDebugWindow() { Destroy(); }

void ControllerDebugWindow::Create(CControlThread& thread) {
  // A second call keeps the existing pair.
  if (m_view != nullptr) return;
  m_view = std::make_unique<ControllerDebugView>();
  // The callback holds the thread by reference, so the thread must outlive this logic.
  m_dialog = std::make_unique<CControllerDebugDlg>(ControllerDebugEnvironment{
      m_view->Controls(), *m_view, thread.Robot(),
      [&thread](bool wanted) { thread.SetReportWanted(wanted); }, m_configFile});
  // Attached before OnInitDialog, so that events raised during initialisation already reach the
  // logic.
  m_view->SetDialog(m_dialog.get());
  m_dialog->OnInitDialog();
}

void ControllerDebugWindow::Destroy() {
  if (m_view == nullptr) return;
  // The logic gets its last call while the view still exists. Clearing the view's pointer next
  // means that events raised while the view is deleted go nowhere.
  m_dialog->OnDestroy();
  m_view->SetDialog(nullptr);
  m_view.reset();
  m_dialog.reset();
}

}  // namespace orvo::app::ui
