#include "program/settings/settings_command.h"

#include "app/app_log.h"
#include "app/main_window/control_ids.h"

namespace orvo::app {

CSettingsCommand::CSettingsCommand(SettingsSheetPages pages, SettingsCommandEnvironment environment)
    : m_pages(pages), m_env(std::move(environment)) {
  if (m_env.link == nullptr || m_env.remoteControl == nullptr) {
    LogPrintf("The Settings command has no remote control: its remote-control steps are skipped");
  }
}

void CSettingsCommand::OnSettings() {
  SettingsRemoteLink* link = m_env.link;
  const bool client = link != nullptr && link->IsEstablishedClient();

  // 1, 2: the robot's settings for a client; this PC's otherwise.
  if (client) {
    std::vector<std::string> cameraNames;
    std::vector<std::string> voiceNames;
    if (!link->RetrieveSettings(cameraNames, voiceNames)) return;
    m_pages.camera.SetRemote(true);
    for (const std::string& name : cameraNames) m_pages.camera.AddRemoteCameraName(name);
    m_pages.sound.SetRemote(true);
    m_pages.sound.VoiceNames() = voiceNames;
    m_pages.avoidance.SetRemote(true);
  } else {
    if (link != nullptr && link->ControllerAdjustingSettings()) {
      const MessageBoxRequest question{kRemoteAdjustingQuestion, PromptIcon::Question, PromptButtons::YesNo, 0, {}};
      if (m_env.prompts.MessageBox(question) != PromptAnswer::Yes) return;
    }
    m_pages.camera.SetRemote(false);
    m_pages.sound.SetRemote(false);
    m_pages.avoidance.SetRemote(false);
  }

  // 3: the sheet and its pages in order.
  CPrefsDlg sheet(kSettingsCaption, m_lastSettingsPage);
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{
           &m_pages.sight, &m_pages.camera, &m_pages.sound, &m_pages.remoteControl, &m_pages.email, &m_pages.motion,
           &m_pages.avoidance, &m_pages.log, &m_pages.about}) {
    sheet.AddSettingsPage(page);
  }

  // 4: what the changes are told by.
  const int directSound = m_pages.sound.SoundDirectSound();
  const std::string voice = m_pages.sound.SoundTTSVoice();
  const int widescreen = m_pages.sight.Settings().useWidescreen;
  const int rcType = m_pages.remoteControl.RCType();
  const std::string serverIp = m_pages.remoteControl.RCServerIP();
  const unsigned port = m_pages.remoteControl.RCPort();
  const std::string password = m_pages.remoteControl.RCPassword();
  m_pages.camera.ClearChangedFlags();
  // "Reset the network connection now." counts for this run only, whether or not its page shows.
  m_pages.remoteControl.ClearResetConnection();

  // 5: the sheet runs.
  if (sheet.DoModal(m_env.sheets) != kSheetOk) {
    if (client) link->SendSettingsCancel();
    return;
  }

  // 6a, b: the page for next time; saved.
  m_lastSettingsPage = sheet.ActivePage();
  CMainDlg& main = m_env.mainWindow;
  main.SaveSettings(rcType == kRCTypeRemoteClient);

  // c: logging.
  LogSetEnabled(main.EnableLogging());
  m_env.controls.Show(ids::kLogList, main.EnableLogging() && main.ShowLogWindow());

  // d: cameras.
  bool restartCameras = false;
  if (m_pages.camera.CameraSetChanged(0) || m_pages.camera.CameraSetChanged(1) ||
      widescreen != m_pages.sight.Settings().useWidescreen) {
    if (client) {
      link->SendRestartCameras();
    } else {
      restartCameras = true;
      m_env.vision.CloseVisionCamera();
      m_env.vision.CloseObstacleCamera();
    }
  }

  // e: sound.
  if (directSound != m_pages.sound.SoundDirectSound() || voice != m_pages.sound.SoundTTSVoice()) {
    m_env.sound.CloseOutput();
    m_env.sound.OpenOutput();
    if (client) link->SendRestartSound();
  }

  // f: remote control.
  const CRemoteControlPrefsPpg& remote = m_pages.remoteControl;
  const int newType = remote.RCType();
  const bool remoteChanged = newType != rcType || remote.RCServerIP() != serverIp || remote.RCPort() != port ||
                             remote.RCPassword() != password || remote.ResetConnection();
  bool leftClientRole = false;
  if (remoteChanged) {
    leftClientRole = rcType == kRCTypeRemoteClient && newType != kRCTypeRemoteClient;
    // The robot hears RP_LOGOUT before the link drops (it then keeps running what it runs); the
    // disconnection is confirmed only when this PC stops controlling it.
    if (link != nullptr && link->IsEstablishedClient()) {
      link->Disconnect(leftClientRole ? std::optional(serverIp) : std::nullopt);
    }
    if (m_env.remoteControl != nullptr) m_env.remoteControl->ConnectRemoteControl(false);
    if (leftClientRole) RestoreOwnSettings();
  }

  // g: the start of vision; never while this PC controls a robot.
  const bool startVision = remoteChanged ? newType != kRCTypeRemoteClient && (leftClientRole || restartCameras)
                                         : restartCameras && newType != kRCTypeRemoteClient;
  if (startVision) {
    main.StartVision(true);
    m_env.updateActionControls();
  }
}

// This PC's settings and object library, after it stopped controlling a robot: unless the
// library already holds this PC's own index (a library never read counts as not holding it).
void CSettingsCommand::RestoreOwnSettings() {
  if (m_env.link != nullptr && m_env.link->LibraryHoldsOwnIndex()) return;
  m_env.mainWindow.LoadSettings();
  m_env.restoreOwnLibrary();
}

}  // namespace orvo::app
