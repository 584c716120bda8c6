#pragma once
// Builds the components the main window coordinates and wires them to each other, free of any
// window toolkit: the settings pages it holds (Camera, Sight), live vision with its cameras and
// frame handlers, the manual drive with the motion action and the indicators, the behaviour set with its editor and files, and the main window itself. The toolkit's shell creates the views and the
// services (controls, prompts, dispatcher, progress windows) and hands them in; every
// cross-wiring of the components lives here.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "program/assembly/camera_feeds.h"
#include "program/assembly/run_engine_services.h"
#include "program/assembly/program_errand_host.h"
#include "program/assembly/remote_control_host.h"
#include "program/assembly/remote_library_host.h"
#include "program/assembly/text_interface_host.h"
#include "program/assembly/sound_parts.h"
#include "program/assembly/speech_results_link.h"
#include "app/camera/camera_pages.h"
#include "app/camera/camera_view_sender.h"
#include "app/camera/camera_vision.h"
#include "program/assembly/object_commands.h"
#include "app/main_window/main_dlg.h"
#include "behaviors/indicators/indicator_part.h"
#include "behaviors/indicators/motion_status_poster.h"
#include "app/recognition/live_vision.h"
#include "behaviors/pages/motion_prefs_page.h"
#include "app/settings/program_launcher.h"
#include "program/settings/settings_command.h"
#include "app/settings/speech_results_dlg.h"
#include "app/colors/camera_color_pick.h"
#include "app/colors/color_menu.h"
#include "behaviors/motion_action.h"
#include "behaviors/behavior_set.h"
#include "behaviors/pages/behavior_settings_command.h"
#include "behaviors/run_engine.h"
#include "behaviors/vision_target_lists.h"
#include "behaviors/obstacle_detector_target.h"
#include "remote/remote_control.h"
#include "behaviors/email_behaviors.h"
#include "behaviors/time_triggers.h"
#include "behaviors/trigger_services.h"

namespace orvo::robot {
class CRobot;
}

namespace orvo::app {

struct MainWindowServices {
  ControlHost& controls;
  DialogFrame& frame;
  Prompts& prompts;
  platform::GuiDispatcher& dispatcher;
  std::string programFolder;  // without a trailing slash
  std::string engineFolder;   // where liborvolib.so lies
  ProgressWindows* progress = nullptr;
  CameraViewSink* cameraViews = nullptr;
  std::function<void()> endDialog;
  bool changeCurrentDirectory = true;
  HelpViewer* help = nullptr;  // null: no help window (and no indicators)
  std::string helpFolder;      // the folder of the help pages
  PropertySheetRunner* sheets = nullptr;  // null: no Settings and Behavior Settings sheets
  // Runs the obstacle calibration's adjustment dialog; true for OK (null: it never opens).
  std::function<bool(CAdjustCalibrationDlg&)> adjustCalibration;
  // The Speech Recognition Results window, for the speech part (null: none).
  SpeechResultsWindow* speechResults = nullptr;
  // The remote-control wait dialogs; null: remote control is not built here.
  remote::RemoteDialogs* remoteDialogs = nullptr;
  // The API In Use dialog; null: no text command interface (it needs remote control too).
  remote::ApiInUseDialogs* apiInUseDialogs = nullptr;
  // The object library's and settings' wait dialogs; null: they count as cancelled.
  remote::RemoteWaitDialogs* remoteWaitDialogs = nullptr;
};

// What the assembly takes from surroundings it does not build (any may be null).
struct MainWindowPeers {
  ControlThreadPart* controlThread = nullptr;
  robot::CRobot* robot = nullptr;  // avoidance state for the vision thread
  CollisionFrameSink* collision = nullptr;  // null: the process-wide collision detector
  // Remote control made elsewhere; null: the assembly builds its own (with remoteDialogs).
  RemoteControlPart* remoteControl = nullptr;
  // The demonstration errand's host: attached to the dispatcher and prompts while the assembly
  // lives.
  CProgramErrandHost* errandHost = nullptr;
  // The remote-control steps of the Settings command (null: none).
  SettingsRemoteLink* settingsLink = nullptr;
  // The Remote Control page's settings (mode, address, port, password); null: mode 0.
  RemoteControlSettings* remoteSettings = nullptr;
};

class CMainWindowAssembly {
 public:
  CMainWindowAssembly(MainWindowServices services, MainWindowPeers peers, const std::string& commandLineFile);
  ~CMainWindowAssembly();
  CMainWindowAssembly(const CMainWindowAssembly&) = delete;
  CMainWindowAssembly& operator=(const CMainWindowAssembly&) = delete;

  CMainDlg& MainWindow() { return *m_mainDlg; }
  CLiveVision& Vision() { return *m_vision; }
  behaviors::CBehaviorSet& Behaviors() { return *m_behaviorSet; }
  behaviors::CRunEngine& RunEngine() { return *m_runEngine; }
  CCameraPrefsPpg& CameraPage() { return *m_cameraPage; }
  CRecognitionPrefsPpg& SightPage() { return m_sightPage; }
  CSoundPrefsPpg& SoundPage() { return m_soundPage; }
  CRemoteControlPrefsPpg& RemoteControlPage() { return m_remotePage; }
  CEmailPrefsPpg& EmailPage() { return *m_emailPage; }
  CAvoidancePrefsPpg& AvoidancePage() { return m_avoidancePage; }
  CLogPrefsPpg& LogPage() { return m_logPage; }
  // The Speech Recognition Results window the speech part creates and destroys (may be null).
  SpeechResultsWindow* SpeechResults() { return m_services.speechResults; }
  // The Settings command (button 1000); null without a sheet runner.
  CSettingsCommand* Settings() { return m_settingsCommand.get(); }
  // The indicators with the help entry; null without a help window.
  CIndicatorPart* Indicators() { return m_indicators.get(); }
  // The views of colour choosing: the palette menu and the Choose Color dialog on a snapshot
  // (kColorNone when cancelled). The behaviour editor's colour buttons use them.
  void AttachColorViews(ColorMenuPopup* menu, std::function<COLORREF(const CDib24Bitmap&)> chooseColor);
  ObjectCommands& Objects() { return *m_objectCommands; }
  // Sound and speech: the object dialogs' Try It, and the Speech Recognition Results window.
  void TrySound(const std::string& file, const std::string& phrase) { m_sound->Feedback().TrySound(file, phrase); }
  CSoundParts& Sound() { return *m_sound; }
  // The remote control the assembly built; null when it was given one or has no dialogs.
  remote::CRemoteControl* RemoteControl() { return m_remote.get(); }
  // Its text command interface; null without the API In Use dialog.
  remote::CTextInterface* TextInterface() { return m_textInterface.get(); }
  // Email: the Sending Email dialog's view (shown modally on the manager) and the Email page's
  // clear password (until they are attached: no dialog, no password).
  void AttachEmailViews(std::function<void(email::CMailManager&)> sendingDialog,
                        std::function<std::string()> password);
  behaviors::CEmailBehaviors& Email() { return *m_email; }
  behaviors::CTimeTriggers& TimeTriggers() { return *m_timeTriggers; }

 private:
  void BuildRunEngine();
  void BuildTextInterface(const MainWindowPeers& peers);
  // An event line for the text interface's client. Any thread.
  void PostApiEvent(const std::string& line);
  std::optional<behaviors::pages::RobotBehaviorNames> FetchRobotBehaviorNames();
  void BuildSettingsCommand(const MainWindowPeers& peers);

  MainWindowServices m_services;
  CProgramErrandHost* m_errandHost = nullptr;
  // Remote control (before everything it serves, which must go first).
  std::unique_ptr<remote::CRemoteControl> m_remote;
  std::unique_ptr<CRemoteControlHost> m_remoteHost;
  // The text command interface (mode 3) and its host; event lines reach it under the lock.
  std::unique_ptr<CTextInterfaceHost> m_textHost;
  std::unique_ptr<remote::CTextInterface> m_textInterface;
  std::mutex m_apiEventLock;
  remote::CTextInterface* m_apiEvents = nullptr;
  robot::CRobot* m_robot = nullptr;
  std::unique_ptr<CRemoteLibraryHost> m_remoteLibraryHost;
  std::unique_ptr<CRemoteSettingsLink> m_remoteSettingsLink;
  CRecognitionPrefsPpg m_sightPage;
  CameraDeviceMap* m_deviceMap = nullptr;
  std::unique_ptr<CCameraPrefsPpg> m_cameraPage;
  std::unique_ptr<CLiveVision> m_vision;
  std::unique_ptr<CCameraViewSender> m_viewSender;
  std::unique_ptr<behaviors::CBehaviorSet> m_behaviorSet;
  std::unique_ptr<behaviors::pages::CBehaviorSettingsCommand> m_behaviorSettings;
  // The manual drive: the Motion page's settings, the motion action (its notices come from the
  // control thread, which the main window's end joins) and the indicators.
  CMotionPrefsPpg m_motionPage;
  // The other settings pages (the main window registers their settings).
  CSoundPrefsPpg m_soundPage;
  CRemoteControlPrefsPpg m_remotePage;
  std::unique_ptr<CEmailPrefsPpg> m_emailPage;
  CAvoidancePrefsPpg m_avoidancePage;
  CLogPrefsPpg m_logPage;
  CAboutPpg m_aboutPage;
  CProgramLauncher m_launcher;  // the log viewer
  std::unique_ptr<MotionStatusPoster> m_motionStatus;
  std::unique_ptr<behaviors::CMotionAction> m_motion;
  std::unique_ptr<CCameraFeeds> m_cameraFeeds;  // fed by the camera threads, closed first
  std::unique_ptr<CIndicatorPart> m_indicators;
  // Sound and speech (the Sound page's settings at their factory values until the page holds
  // them), and the run engine's services over them.
  std::unique_ptr<CSpeechResultsLink> m_speechResultsLink;
  std::unique_ptr<CSoundParts> m_sound;
  std::unique_ptr<CRunEngineServices> m_engineServices;
  // The run engine: the camera threads' target lists, matching, sequencing, Try It/Run/Stop.
  std::unique_ptr<behaviors::CVisionTargetLists> m_targetLists;
  // Lists nobody searches, for live vision without cameras.
  std::mutex m_noColorLock;
  std::vector<ColorTarget> m_noColors;
  std::mutex m_noMotionLock;
  std::vector<MotionTarget> m_noMotions;
  // The run-program, photo and video actions and their seam to the run engine.
  std::unique_ptr<behaviors::CLaunchRecordActions> m_launchRecord;
  std::function<void(email::CMailManager&)> m_sendingEmailDialog;
  std::function<std::string()> m_emailPassword;
  std::unique_ptr<behaviors::CRunEngine> m_runEngine;
  std::unique_ptr<behaviors::CTimeTriggers> m_timeTriggers;
  std::unique_ptr<behaviors::CEmailBehaviors> m_email;
  // The behaviour editor's colour pick from a snapshot and its obstacle-avoidance settings.
  std::function<COLORREF(const CDib24Bitmap&)> m_chooseColor;
  std::unique_ptr<CameraColorPick> m_colorPick;
  std::unique_ptr<behaviors::ObstacleDetectorTarget> m_avoidanceTarget;
  std::unique_ptr<CMainDlg> m_mainDlg;
  std::unique_ptr<CSettingsCommand> m_settingsCommand;
  // Snapshot, Modify and Add of the object library (after the main window, whose unit they save).
  std::unique_ptr<ObjectCommands> m_objectCommands;
};

}  // namespace orvo::app
