/*
 * Builds the main window's logic with the parts it works on, and joins them by callbacks. Camera
 * vision, view sender, behaviour set, motion action and indicators come first, then the dialog
 * that receives pointers to them, then the object and colour commands that need the dialog. Since
 * some early parts also need the dialog, their callbacks look at m_mainDlg when called, and other
 * links back are attached once it exists. The destructor closes the cameras before it releases the
 * objects.
 */
#include "app/assembly/main_window_assembly.h"

#include "app/main_window/control_ids.h"
#include "app/main_window/skin_geometry.h"
#include "robot/bump_detector.h"
#include "robot/color_tracker.h"
#include "robot/object_tracker.h"
#include "robot/robot.h"
#include "vision/motion_detector.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {

// The camera page starts with a null device map because the map belongs to the dialog, which can't
// be built until vision, itself a user of this page, exists.
CMainWindowAssembly::CMainWindowAssembly(MainWindowServices services, MainWindowPeers peers,
                                         const std::string& commandLineFile)
    : m_services(std::move(services)), m_cameraPage(std::make_unique<CCameraPrefsPpg>(nullptr)) {
  // Copied to a local so the callback below can hold the pointer by value; peers ends with the
  // constructor.
  robot::CRobot* robot = peers.robot;
  CameraVisionEnvironment cameras{
      m_services.dispatcher,
      m_services.prompts,
      [this](const void* variable) {
        // Vision exists before the dialog and outlasts it, so the pointer is tested on each call
        // and a save without a dialog is dropped.
        if (m_mainDlg) m_mainDlg->RobotSettings().Save(variable);
      },
      *m_cameraPage,
      m_sightPage.Settings(),
      nullptr,
      [this] { return m_mainDlg != nullptr && m_mainDlg->RecognitionOn(); },
      nullptr,
      [robot] { return robot != nullptr && robot->IsAvoidingObstacle(); },
      // The motion action's obstacle avoidance switch: the flag it mirrors into the detector.
      [] { return vision::ObstacleDetector::Instance()->IsAvoidanceEnabled(); },
      peers.collision,
      nullptr,  // the motion action's colour tracker comes with the behaviours
      vision::ObstacleDetector::Instance(),
      vision::MotionDetector::Instance(),
      nullptr,
      [this](int camera) {
        m_services.frame.Invalidate(camera == kVisionCamera ? kVisionView : kObstacleView);
      }};
  m_vision = std::make_unique<CLiveVision>(LiveVisionEnvironment{
      m_services.controls, m_services.prompts, m_services.programFolder + "/", m_services.engineFolder,
      m_services.progress, m_services.endDialog, [this] { return m_mainDlg != nullptr && m_mainDlg->RecognitionOn(); },
      [this] {
        if (m_mainDlg) m_mainDlg->SaveTrainingSettings();
      },
      std::move(cameras), m_services.cameraViews});

  RemoteControlPart* remote = peers.remoteControl;
  m_viewSender = std::make_unique<CCameraViewSender>(
      [remote] { return remote != nullptr ? remote->CameraViewLink() : nullptr; }, *m_cameraPage,
      ViewSize{kVisionView.width, kVisionView.height}, ViewSize{kObstacleView.width, kObstacleView.height});
  if (CCameraFrames* frames = m_vision->Frames()) {
    // The callback holds a raw pointer to the sender. The destructor resets m_vision in its body,
    // while m_viewSender goes afterwards with the members, so the sender outlives the frames that
    // call it.
    frames->Environment().viewDrawn = [sender = m_viewSender.get()](int camera, const CDib24Bitmap& frame,
                                                                  std::span<const DetectionEvent> events) {
      sender->OnViewDrawn(camera, frame, events);
    };
  }

  m_behaviorSet = std::make_unique<behaviors::CBehaviorSet>(m_services.controls, m_services.prompts,
                                                            &m_vision->Library());

  // Without a robot m_motion stays null, and the indicators are handed that null pointer.
  if (robot != nullptr) {
    m_motionStatus = std::make_unique<MotionStatusPoster>(m_services.dispatcher);
    m_motion = std::make_unique<behaviors::CMotionAction>(
        *m_motionStatus, m_motionPage.Values(),
        behaviors::MotionActionParts{robot, robot::ObjectTracker::Instance(), robot::ColorTracker::Instance(),
                                     robot::BumpDetector::Instance(), vision::ObstacleDetector::Instance()});
  }
  if (m_services.help != nullptr) {
    m_indicators = std::make_unique<CIndicatorPart>(
        IndicatorEnvironment{m_services.controls, m_services.prompts, m_services.dispatcher, *m_services.help,
                             m_services.helpFolder},
        IndicatorServices{robot, m_motion.get(), nullptr, {}});
  }

  MainWindowParts parts{};
  parts.pages.motion = &m_motionPage;
  parts.indicators = m_indicators.get();
  parts.remoteControl = remote;
  parts.pages.sight = &m_sightPage;
  parts.pages.camera = m_cameraPage.get();
  parts.controlThread = peers.controlThread;
  parts.vision = m_vision.get();
  parts.behaviors = m_behaviorSet.get();
  m_mainDlg = std::make_unique<CMainDlg>(
      MainDlgEnvironment{m_services.controls, m_services.frame, m_services.prompts, m_services.dispatcher,
                         m_services.programFolder, m_services.changeCurrentDirectory},
      parts, commandLineFile);
  m_cameraPage->SetDeviceMap(&m_mainDlg->CameraDevices());
  // The callbacks below capture references to the owned objects, not to the smart pointers or
  // this, so they remain valid after the constructor returns for as long as those objects live.
  CLiveVision& vision = *m_vision;
  CMainDlg& mainDlg = *m_mainDlg;
  m_objectCommands = std::make_unique<ObjectCommands>(ObjectCommandsEnvironment{
      m_services.controls, m_services.prompts, vision, m_behaviorSet.get(),
      [&mainDlg] { return mainDlg.PreferredDistanceUnits(); },
      [&mainDlg] { mainDlg.SetPreferredDistanceUnits(mainDlg.PreferredDistanceUnits(), true); },
      m_services.chooseColor});
  ObjectCommands& objects = *m_objectCommands;
  m_mainDlg->SetCommandHandler(ids::kAddObject, [&objects] { objects.OnAddObject(); });
  // Deleting goes straight to vision; the other three object commands go through ObjectCommands.
  m_mainDlg->SetCommandHandler(ids::kDeleteObject, [&vision] { vision.OnDeleteObject(); });
  m_mainDlg->SetCommandHandler(ids::kModifyObject, [&objects] { objects.OnModifyObject(); });
  m_mainDlg->SetCommandHandler(ids::kSnapshot, [&objects] { objects.OnSnapshot(); });
  m_colorButtons = std::make_unique<BehaviorColorButtons>(m_services.controls, m_services.colorMenu,
                                                          objects.ColorPick(), m_behaviorSet.get());
  // Both buttons share one handler body; id is captured by value, so each handler keeps its own
  // button after the loop moves on.
  for (int id : {ids::kSightColor, ids::kMoveColor}) {
    m_mainDlg->SetCommandHandler(id, [buttons = m_colorButtons.get(), id] { buttons->PickBehaviorColor(id); });
  }
  if (m_indicators) m_indicators->AttachWindow(m_mainDlg.get());
  behaviors::CBehaviorSet& behaviorSet = *m_behaviorSet;
  behaviorSet.AttachWindow(m_mainDlg.get());
  for (int id : behaviors::CBehaviorSet::CommandIds()) {
    m_mainDlg->SetCommandHandler(id, [&behaviorSet, id] { behaviorSet.OnCommand(id); });
  }
}

CMainWindowAssembly::~CMainWindowAssembly() {
  // The camera threads read the main window's toggles: they end first.
  m_vision->CloseVisionCamera();
  m_vision->CloseObstacleCamera();
  // The indicators outlive the dialog by a few steps, so they let go of it first.
  if (m_indicators) m_indicators->AttachWindow(nullptr);
  // Goes before m_objectCommands: its destructor cancels the colour pick, which that object
  // provides.
  m_colorButtons.reset();
  m_objectCommands.reset();
  m_mainDlg.reset();
  // Released before m_motion, whose pointer the indicators were given.
  m_indicators.reset();
  m_motion.reset();
  m_behaviorSet->AttachWindow(nullptr);
  // Released before m_vision, because it was built with a pointer to vision's library.
  m_behaviorSet.reset();
  m_vision.reset();
}

}  // namespace orvo::app
