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

#include "app/assembly/camera_feeds.h"
#include "app/assembly/program_errand_host.h"
#include "app/camera/camera_pages.h"
#include "app/camera/camera_view_sender.h"
#include "app/camera/camera_vision.h"
#include "app/assembly/object_commands.h"
#include "app/main_window/main_dlg.h"
#include "app/indicators/indicator_part.h"
#include "app/indicators/motion_status_poster.h"
#include "app/recognition/live_vision.h"
#include "app/settings/motion_prefs_page.h"
#include "app/colors/camera_color_pick.h"
#include "app/colors/color_menu.h"
#include "behaviors/motion_action.h"
#include "behaviors/behavior_set.h"
#include "behaviors/pages/behavior_settings_command.h"
#include "behaviors/run_engine.h"
#include "behaviors/vision_target_lists.h"
#include "behaviors/obstacle_detector_target.h"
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
  PropertySheetRunner* sheets = nullptr;  // null: no Behavior Settings sheet
};

// What the assembly takes from surroundings it does not build (any may be null).
struct MainWindowPeers {
  ControlThreadPart* controlThread = nullptr;
  robot::CRobot* robot = nullptr;  // avoidance state for the vision thread
  CollisionFrameSink* collision = nullptr;  // null: the process-wide collision detector
  RemoteControlPart* remoteControl = nullptr;
  // The demonstration errand's host: attached to the dispatcher and prompts while the assembly
  // lives.
  CProgramErrandHost* errandHost = nullptr;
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
  // The indicators with the help entry; null without a help window.
  CIndicatorPart* Indicators() { return m_indicators.get(); }
  // The views of colour choosing: the palette menu and the Choose Color dialog on a snapshot
  // (kColorNone when cancelled). The behaviour editor's colour buttons use them.
  void AttachColorViews(ColorMenuPopup* menu, std::function<COLORREF(const CDib24Bitmap&)> chooseColor);
  ObjectCommands& Objects() { return *m_objectCommands; }
  // Email: the Sending Email dialog's view (shown modally on the manager) and the Email page's
  // clear password (until they are attached: no dialog, no password).
  void AttachEmailViews(std::function<void(email::CMailManager&)> sendingDialog,
                        std::function<std::string()> password);
  behaviors::CEmailBehaviors& Email() { return *m_email; }
  behaviors::CTimeTriggers& TimeTriggers() { return *m_timeTriggers; }

 private:
  void BuildRunEngine();

  MainWindowServices m_services;
  CProgramErrandHost* m_errandHost = nullptr;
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
  std::unique_ptr<MotionStatusPoster> m_motionStatus;
  std::unique_ptr<behaviors::CMotionAction> m_motion;
  std::unique_ptr<CCameraFeeds> m_cameraFeeds;  // fed by the camera threads, closed first
  std::unique_ptr<CIndicatorPart> m_indicators;
  // The run engine: the camera threads' target lists, matching, sequencing, Try It/Run/Stop.
  std::unique_ptr<behaviors::CVisionTargetLists> m_targetLists;
  // Lists nobody searches, for live vision without cameras.
  std::mutex m_noColorLock;
  std::vector<ColorTarget> m_noColors;
  std::mutex m_noMotionLock;
  std::vector<MotionTarget> m_noMotions;
  // The run engine's email and time-trigger services and the two parts behind them.
  behaviors::CTriggerServices m_triggerServices;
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
  // Snapshot, Modify and Add of the object library (after the main window, whose unit they save).
  std::unique_ptr<ObjectCommands> m_objectCommands;
};

}  // namespace orvo::app
