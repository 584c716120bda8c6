#pragma once
// The Remote Control page of the settings sheet (this PC's settings, never sent): the role on
// the network (none, a robot that accepts a controlling PC, a PC controlling the robot at an
// address, a robot that accepts a program through the text command interface), the TCP port and
// the password, kept only as its digest. The password edit shows "****" for a stored password;
// only text the user typed is ever digested.

#include <string>

#include "app/dialog/property_page.h"
#include "app/main_window/main_window_parts.h"

namespace orvo::app {

class CRemoteControlPrefsPpg final : public RemoteControlSettings, public CPropertyPage {
 public:
  static constexpr int kTemplate = 152;
  static constexpr int kResetConnection = 1095;

  CRemoteControlPrefsPpg() : CPropertyPage(kTemplate, "Remote Control") {}

  // RCType (0), RCServerIP (empty), RCPort (unsigned, 9000), RCPassword (empty), in this order.
  void RegisterSettings(CSettingsRegistry& registry) override;
  int RCType() const override { return m_rcType; }
  std::string RCServerIP() const override { return m_serverIp; }
  unsigned RCPort() const override { return m_port; }
  std::string RCPassword() const override { return m_passwordDigest; }
  // RCPassword = the digest of `text` (the empty text: no password), saved at once in the
  // settings file the page registered with (the Enter Password dialog's password).
  void SetPassword(const std::string& text) override;
  // The "Reset the network connection now." box at the last OK.
  bool ResetConnection() const { return m_bResetConnection != 0; }
  // For a caller that changes the mode itself.
  void SetRCType(int type) { m_rcType = type; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnEditChange(int id) override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void UpdateEnables();

  CSettingsRegistry* m_registry = nullptr;  // where the settings are stored (none before RegisterSettings)
  int m_rcType = 0;
  std::string m_serverIp;
  unsigned m_port = 9000;
  std::string m_passwordDigest;
  // While the sheet is open.
  int m_workType = 0;
  std::string m_workServerIp;
  unsigned m_workPort = 9000;
  std::string m_passwordText;
  bool m_bPasswordEdited = false;
  int m_bResetConnection = 0;
};

}  // namespace orvo::app
