/*
 * Keeps the remote control role, address, port and password digest, and edits them through work
 * copies that OnOK writes back. The stored password cannot be shown, so a mask stands in for it
 * and m_bPasswordEdited decides at OK whether the edit's text becomes a new digest. SetPassword is
 * the other way in: it replaces the digest at once, using the registry that RegisterSettings
 * remembered.
 */
#include "app/settings/remote_prefs_page.h"


#include "app/app_log.h"
#include "app/password_digest.h"
#include "app/dialog/page_table.h"

namespace orvo::app {

namespace {


// The ids jump from 1091 to 1096, hence a list and not a range. The role is exchanged through it,
// so its order matters to RCType.
constexpr int kTypeButtons[] = {1089, 1090, 1091, 1096};
constexpr int kDisabled = 1089;
constexpr int kClient = 1091;
constexpr int kServerIp = 1092;
constexpr int kPort = 1088;
constexpr int kPortLabel = 1093;
constexpr int kPassword = 1087;
constexpr int kPasswordLabel = 1094;
constexpr const char* kHiddenPassword = "****";

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = {
      Radio(kTypeButtons[0], "Disable remote control", Rect{16, 16, 300, 20}, 1),
      Radio(kTypeButtons[1], "Allow remote control of this instance", Rect{16, 40, 300, 20}, 1),
      Radio(kTypeButtons[2], "Control robot at IP address:", Rect{16, 64, 210, 20}, 1),
      Row(kServerIp, ControlKind::IpAddress, {}, Rect{230, 62, 140, 22}),
      Radio(kTypeButtons[3], "Allow API control of this instance", Rect{16, 88, 300, 20}, 1),
      Row(kPortLabel, ControlKind::Label, "Port:", Rect{16, 124, 80, 18}),
      Row(kPort, ControlKind::DigitsEdit, {}, Rect{100, 122, 70, 22}),
      Row(kPasswordLabel, ControlKind::Label, "Password:", Rect{16, 154, 80, 18}),
      Row(kPassword, ControlKind::Edit, {}, Rect{100, 152, 170, 22}),
      Row(CRemoteControlPrefsPpg::kResetConnection, ControlKind::CheckBox, "Reset the network connection now.",
          Rect{16, 190, 300, 20}),
  };
  return table;
}

}  // namespace

void CRemoteControlPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  m_registry = &registry;
  registry.RegisterInt(&m_rcType, "RCType", 0);
  registry.RegisterString(&m_serverIp, "RCServerIP");
  registry.RegisterUInt(&m_port, "RCPort", 9000);
  registry.RegisterString(&m_passwordDigest, "RCPassword");
}

void CRemoteControlPrefsPpg::SetPassword(const std::string& text) {
  m_passwordDigest = DigestPassword(text);
  // The setting is named by its variable's address, the same one given at registration. Before
  // RegisterSettings the digest changes in memory only; after a failed save the new digest still
  // applies to this run.
  if (m_registry != nullptr && !m_registry->Save(&m_passwordDigest)) {
    LogPrintf("The remote control password could not be saved");
  }
}

DialogTable CRemoteControlPrefsPpg::Table() const { return Layout(); }
Rect CRemoteControlPrefsPpg::PageSize() const { return Rect{0, 0, 480, 330}; }

void CRemoteControlPrefsPpg::OnInitDialog() {
  m_bPasswordEdited = false;
  m_passwordText = m_passwordDigest.empty() ? "" : kHiddenPassword;
  // The reset is a one-time request, so the box starts empty at each opening.
  m_bResetConnection = 0;
  m_workType = m_rcType;
  m_workPort = m_port;
  m_workServerIp = m_serverIp;
  CPropertyPage::OnInitDialog();
  // Setting the text is no typing.
  m_bPasswordEdited = false;
  UpdateEnables();
}

void CRemoteControlPrefsPpg::DoDataExchange(CDataExchange& dx) {
  dx.Radio(kTypeButtons, m_workType);
  dx.IpAddress(kServerIp, m_workServerIp);
  dx.Text(kPort, m_workPort);
  if (dx.Saving()) {
    // The check takes an int, and a port such as 4000000000 could turn negative in the cast.
    // Capping at 65536 keeps it positive and still just outside the range, so it is refused as too
    // large.
    int port = static_cast<int>(m_workPort > 65536u ? 65536u : m_workPort);
    dx.MinMaxInt(kPort, port, 0, 65535);
  }
  dx.Text(kPassword, m_passwordText);
  dx.Check(kResetConnection, m_bResetConnection);
}

void CRemoteControlPrefsPpg::OnCommand(int id) {
  // Only the role buttons change what is enabled; other commands pass through without effect.
  for (int button : kTypeButtons) {
    if (button == id) UpdateEnables();
  }
}

void CRemoteControlPrefsPpg::OnEditChange(int id) {
  if (id == kPassword) m_bPasswordEdited = true;
}

void CRemoteControlPrefsPpg::UpdateEnables() {
  const bool on = !Controls().GetCheck(kDisabled);
  EnableControls({kServerIp, kPortLabel, kPort, kPasswordLabel, kPassword, kResetConnection}, on);
  // Comes after the group call, which has just set the address along with the rest. With "Allow
  // remote control" chosen, the port and password stay enabled and the address is switched off
  // again.
  Controls().Enable(kServerIp, Controls().GetCheck(kClient));
}

void CRemoteControlPrefsPpg::OnOK() {
  m_rcType = m_workType;
  m_port = m_workPort;
  m_serverIp = m_workServerIp;
  // Without this test, pressing OK on an untouched page would digest the mask "****" and replace
  // the real password.
  if (m_bPasswordEdited) {
    // Saved with the sheet's other settings.
    m_passwordDigest = DigestPassword(m_passwordText);
    // The typed password is not kept in the member once its digest exists.
    m_passwordText.clear();
  }
}

}  // namespace orvo::app
