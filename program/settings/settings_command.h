#pragma once
// The main window's Settings command (button 1000): the settings sheet "Orvodesk Settings" over
// the nine settings pages, and what their changes start after OK: saving (to the file, or to
// the robot this PC controls), logging, a restart of the cameras, the sound output reopened,
// the remote-control mode applied, this PC's own settings restored after it stopped controlling
// a robot, and the start of vision. On a PC that controls a robot the robot's settings are
// fetched first and a Cancel is reported to it; those steps go through the remote-control link
// (SettingsRemoteLink). GUI thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/camera/camera_pages.h"
#include "app/main_window/main_dlg.h"
#include "app/settings/avoidance_prefs_page.h"
#include "app/settings/email_prefs_page.h"
#include "app/settings/log_prefs_page.h"
#include "behaviors/pages/motion_prefs_page.h"
#include "behaviors/pages/prefs_dlg.h"
#include "app/settings/remote_prefs_page.h"
#include "app/settings/sound_prefs_page.h"

namespace orvo::app {

inline constexpr const char* kSettingsCaption = "Orvodesk Settings";
inline constexpr const char* kRemoteAdjustingQuestion =
    "A remote system is currently adjusting settings.\nYou may adjust them, but they might be replaced\n"
    "by the remote system.\n\nAre you sure you want to adjust your settings?";

// What the Settings command needs of the remote-control link.
class SettingsRemoteLink {
 public:
  virtual ~SettingsRemoteLink() = default;
  // This PC controls a robot and is logged in to it.
  virtual bool IsEstablishedClient() const = 0;
  // The Retrieving Settings dialog with RP_SETTINGS_REQUEST: the robot's settings arrive as
  // RP_SETTING packets into the robot settings registry, its camera and voice names into the
  // lists. True when it ended with OK.
  virtual bool RetrieveSettings(std::vector<std::string>& cameraNames, std::vector<std::string>& voiceNames) = 0;
  // A controlling PC is editing this robot's settings (between its request and its end or cancel).
  virtual bool ControllerAdjustingSettings() const = 0;
  // The empty packets to the robot: RP_SETTINGS_CANCEL, RP_RESTART_CAMERAS, RP_RESTART_SOUND.
  virtual void SendSettingsCancel() = 0;
  virtual void SendRestartCameras() = 0;
  virtual void SendRestartSound() = 0;
  // Logs out of the robot (the Disconnecting dialog, RP_LOGOUT) while logged in; with a host
  // name the disconnection is confirmed to the user.
  virtual void Disconnect(const std::optional<std::string>& hostName) = 0;
  // The object library holds this PC's own index (read, and not a robot's): nothing to restore.
  virtual bool LibraryHoldsOwnIndex() const = 0;
};

// The nine pages as the command uses them.
struct SettingsSheetPages {
  CRecognitionPrefsPpg& sight;
  CCameraPrefsPpg& camera;
  CSoundPrefsPpg& sound;
  CRemoteControlPrefsPpg& remoteControl;
  CEmailPrefsPpg& email;
  CMotionPrefsPpg& motion;
  CAvoidancePrefsPpg& avoidance;
  CLogPrefsPpg& log;
  CAboutPpg& about;
};

struct SettingsCommandEnvironment {
  PropertySheetRunner& sheets;
  CMainDlg& mainWindow;
  Prompts& prompts;
  ControlHost& controls;  // the main window's (the log list)
  // Remote control: the link's steps and ConnectRemoteControl. Both null only in a program
  // built without remote control, which is logged once.
  SettingsRemoteLink* link;
  RemoteControlPart* remoteControl;
  SoundPart& sound;
  VisionPart& vision;
  // This PC's own object library read again after it controlled a robot (the settings file is
  // loaded before).
  std::function<void()> restoreOwnLibrary;
  // After a start of vision: the behaviour editor's action controls.
  std::function<void()> updateActionControls;
};

class CSettingsCommand {
 public:
  CSettingsCommand(SettingsSheetPages pages, SettingsCommandEnvironment environment);

  void OnSettings();
  int LastPage() const { return m_lastSettingsPage; }

 private:
  void RestoreOwnSettings();

  SettingsSheetPages m_pages;
  SettingsCommandEnvironment m_env;
  int m_lastSettingsPage = 0;
};

}  // namespace orvo::app
