#pragma once
// CControllerDebugDlg, the controller debug window's logic: a small modeless window, usually
// hidden, that shows the running controller of the robot core, its report and its tuning
// names, lets a developer choose another controller for the running command and change a
// tuning value. It lives on the GUI thread and never steps the robot itself: it reads the
// report that the control thread's steps publish (robot::CRobot::GetControlReport, written
// only while the window is shown) and queues its choices for the next step
// (RequestController, RequestParameter).
//
// Shown when config.txt [debug] show_control_dlg is true, else hidden for good; the close box
// hides it while the steps go on. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/dialog/control_host.h"
#include "app/dialog/modeless_frame.h"

namespace orvo::robot {
class CRobot;
struct ControlReport;
}  // namespace orvo::robot

namespace orvo::app {

struct ControllerDebugEnvironment {
  ControlHost& controls;
  ModelessFrame& frame;
  robot::CRobot& robot;
  // Tells the control thread whether its steps are to write the report (while shown).
  std::function<void(bool)> reportWanted;
  std::string configFile = "config.txt";  // its [debug] show_control_dlg
};

class CControllerDebugDlg {
 public:
  static constexpr int kTimerId = 10;
  static constexpr int kRefreshPeriodMs = 100;  // how often the shown window reads the report
  static constexpr int kScreenX = 800;
  static constexpr int kScreenY = 0;

  explicit CControllerDebugDlg(ControllerDebugEnvironment environment);
  CControllerDebugDlg(const CControllerDebugDlg&) = delete;
  CControllerDebugDlg& operator=(const CControllerDebugDlg&) = delete;

  // Caption and place, shown or hidden as config.txt says, the refresh timer, every controller
  // name in the combo box. True when shown (the focus goes to the first control).
  bool OnInitDialog();
  // The refresh timer: a newer report than the one shown is shown.
  void OnTimer(int id);
  // The user chose an entry of the controller combo box: while a controller runs, the chosen
  // one takes its place at the next step; while none runs, nothing happens.
  void OnSelChangeController();
  // The Change Param Value button.
  void OnCommand(int id);
  // Enter: as Change Param Value.
  void OnOK();
  // The close box or Escape: the window is hidden, not destroyed.
  void OnCancel();
  void OnDestroy();

  // The controller of the shown report; empty when none ran.
  const std::string& ShownController() const { return m_controller; }

 private:
  void ShowReport(const robot::ControlReport& report);
  void FillParameterList(const std::string& controller, const std::vector<std::string>& names);
  void ChangeParameterValue();
  void SetShown(bool shown);

  ControllerDebugEnvironment m_env;
  std::string m_controller;             // of the shown report; empty: none
  std::string m_listedController;       // whose tuning names the list holds
  std::vector<std::string> m_listedParameters;
  std::uint64_t m_shownStep = 0;        // the step that wrote the shown report
  std::string m_parameterValue;         // text of the value edit
  bool m_bDestroyed = false;
};

}  // namespace orvo::app
