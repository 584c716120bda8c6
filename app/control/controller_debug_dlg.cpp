/*
 * Refreshes the debug window from the robot core's published report and turns the user's choices
 * into requests to the core. OnTimer takes a report and hands it to ShowReport only when its step
 * number has changed; ShowReport then sets m_controller, which the user's handlers check before
 * they send anything. SetShown keeps the window's visibility and the wish for reports in step.
 * Once OnDestroy has run, the timer and the user's handlers do nothing.
 */
#include "app/control/controller_debug_dlg.h"

#include "app/control/controller_debug_layout.h"
#include "robot/config_file.h"
#include "robot/controllers/motion_controller.h"
#include "robot/robot.h"

namespace orvo::app {

CControllerDebugDlg::CControllerDebugDlg(ControllerDebugEnvironment environment)
    : m_env(std::move(environment)) {}

bool CControllerDebugDlg::OnInitDialog() {
  m_env.frame.SetTitle(kControllerDebugCaption);
  m_env.frame.MoveTo(kScreenX, kScreenY);
  const bool shown = robot::ConfigFile::Open(m_env.configFile)->Read(robot::config::kShowControlDlg);
  // Set for a hidden window too; OnTimer returns early as long as the window is not visible.
  m_env.frame.SetTimer(kTimerId, kRefreshPeriodMs);
  // The null name past the last index ends the loop.
  for (int i = 0; const char* name = robot::MotionController::GetNameByIndex(i); ++i) {
    m_env.controls.AddItem(debug_ids::kActiveController, name);
  }
  SetShown(shown);
  return shown;
}

void CControllerDebugDlg::SetShown(bool shown) {
  m_env.frame.ShowWindow(shown);
  if (m_env.reportWanted) m_env.reportWanted(shown);
}

void CControllerDebugDlg::OnTimer(int id) {
  if (id != kTimerId || m_bDestroyed || !m_env.frame.IsWindowVisible()) return;
  const robot::ControlReport report = m_env.robot.GetControlReport();
  // m_shownStep starts at 0, so a report with step 0 counts as already shown.
  if (report.step == m_shownStep) return;
  m_shownStep = report.step;
  ShowReport(report);
}

void CControllerDebugDlg::ShowReport(const robot::ControlReport& report) {
  ControlHost& controls = m_env.controls;
  m_controller = report.controllerName;
  if (m_controller.empty()) {
    // No controller ran: the selection and the parameter list are cleared, each only if needed,
    // while the info text stays as it was.
    if (controls.GetSelection(debug_ids::kActiveController) >= 0) {
      controls.SetSelection(debug_ids::kActiveController, -1);
    }
    if (!m_listedController.empty()) FillParameterList({}, {});
    return;
  }
  // The combo box follows the report, so a user's choice is set back if a newer report still names
  // the old controller. A name not in the list leaves the selection alone.
  if (controls.GetText(debug_ids::kActiveController) != m_controller) {
    for (int i = 0; i < controls.ItemCount(debug_ids::kActiveController); ++i) {
      if (controls.ItemText(debug_ids::kActiveController, i) == m_controller) {
        controls.SetSelection(debug_ids::kActiveController, i);
        break;
      }
    }
  }
  // Refilled only when the names change, so that a chosen name stays chosen.
  if (m_listedController != m_controller || m_listedParameters != report.parameterNames) {
    FillParameterList(m_controller, report.parameterNames);
  }
  controls.SetText(debug_ids::kControllerInfo, report.text);
}

void CControllerDebugDlg::FillParameterList(const std::string& controller,
                                            const std::vector<std::string>& names) {
  m_env.controls.ResetItems(debug_ids::kControllerParameters);
  for (const std::string& name : names) m_env.controls.AddItem(debug_ids::kControllerParameters, name);
  m_listedController = controller;
  m_listedParameters = names;
}

void CControllerDebugDlg::OnSelChangeController() {
  if (m_bDestroyed || m_controller.empty()) return;  // nothing runs: the choice changes nothing
  const int selected = m_env.controls.GetSelection(debug_ids::kActiveController);
  if (selected < 0) return;
  // Only queued here; m_controller and the parameter list change when a later report names the new
  // controller.
  m_env.robot.RequestController(m_env.controls.ItemText(debug_ids::kActiveController, selected));
}

void CControllerDebugDlg::OnCommand(int id) {
  if (id == debug_ids::kChangeParamValue) ChangeParameterValue();
}

void CControllerDebugDlg::OnOK() { ChangeParameterValue(); }

void CControllerDebugDlg::ChangeParameterValue() {
  if (m_bDestroyed || m_controller.empty()) return;
  m_parameterValue = m_env.controls.GetText(debug_ids::kParameterValue);
  const int selected = m_env.controls.GetSelection(debug_ids::kControllerParameters);
  if (selected < 0 || m_parameterValue.empty()) return;
  // The request names the controller of the shown report, whose parameters the list holds, and not
  // the combo box's selection, which may already differ.
  m_env.robot.RequestParameter(m_controller,
                               m_env.controls.ItemText(debug_ids::kControllerParameters, selected),
                               m_parameterValue);
}

void CControllerDebugDlg::OnCancel() {
  if (!m_bDestroyed) SetShown(false);
}

void CControllerDebugDlg::OnDestroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_env.frame.KillTimer(kTimerId);
  if (m_env.reportWanted) m_env.reportWanted(false);
}

}  // namespace orvo::app
