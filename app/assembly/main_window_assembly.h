#pragma once
// Builds the components the main window coordinates and wires them to each other, free of any
// window toolkit: the settings pages it holds (Camera, Sight), live vision with its cameras and
// frame handlers, the manual drive with the motion action and the indicators, the behaviour set with its editor and files, and the main window itself. The toolkit's shell creates the views and the
// services (controls, prompts, dispatcher, progress windows) and hands them in; every
// cross-wiring of the components lives here.

#include <functional>
#include <memory>
#include <string>

#include "app/camera/camera_pages.h"
#include "app/camera/camera_view_sender.h"
#include "app/camera/camera_vision.h"
#include "app/assembly/behavior_color_buttons.h"
#include "app/assembly/object_commands.h"
#include "app/main_window/main_dlg.h"
#include "app/indicators/indicator_part.h"
#include "app/indicators/motion_status_poster.h"
#include "app/recognition/live_vision.h"
#include "app/settings/motion_prefs_page.h"
#include "behaviors/motion_action.h"
#include "behaviors/behavior_set.h"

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
  // The Choose Color dialog on a camera frame; kColorNone when cancelled (null: no dialog).
  std::function<COLORREF(const CDib24Bitmap&)> chooseColor;
  // The colour menu of the behaviour editor's colour buttons (null: the buttons do nothing).
  ColorMenuPopup* colorMenu = nullptr;
};

// What the assembly takes from surroundings it does not build (any may be null).
struct MainWindowPeers {
  ControlThreadPart* controlThread = nullptr;
  robot::CRobot* robot = nullptr;  // avoidance state for the vision thread
  CollisionFrameSink* collision = nullptr;
  RemoteControlPart* remoteControl = nullptr;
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
  CCameraPrefsPpg& CameraPage() { return *m_cameraPage; }
  CRecognitionPrefsPpg& SightPage() { return m_sightPage; }
  ObjectCommands& Objects() { return *m_objectCommands; }

 private:
  MainWindowServices m_services;
  CRecognitionPrefsPpg m_sightPage;
  CameraDeviceMap* m_deviceMap = nullptr;
  std::unique_ptr<CCameraPrefsPpg> m_cameraPage;
  std::unique_ptr<CLiveVision> m_vision;
  std::unique_ptr<CCameraViewSender> m_viewSender;
  std::unique_ptr<behaviors::CBehaviorSet> m_behaviorSet;
  // The manual drive: the Motion page's settings, the motion action (its notices come from the
  // control thread, which the main window's end joins) and the indicators.
  CMotionPrefsPpg m_motionPage;
  std::unique_ptr<MotionStatusPoster> m_motionStatus;
  std::unique_ptr<behaviors::CMotionAction> m_motion;
  std::unique_ptr<CIndicatorPart> m_indicators;
  std::unique_ptr<CMainDlg> m_mainDlg;
  // Snapshot, Modify and Add of the object library (after the main window, whose unit they save).
  std::unique_ptr<ObjectCommands> m_objectCommands;
  std::unique_ptr<BehaviorColorButtons> m_colorButtons;
};

}  // namespace orvo::app
