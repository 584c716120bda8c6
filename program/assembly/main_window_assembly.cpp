/*
 * Builds the parts behind the main window and joins them with raw pointers and callbacks, then
 * takes them apart in a set order. Camera frames go from the vision part to the view sender, the
 * feeds and the run engine; speech and sound levels go from the sound part to the run engine;
 * commands go from the window to handlers registered here. Some parts need each other, so one is
 * built first and reaches the later one through a callback that looks the member up when it runs,
 * or through a later Attach call. The destructor detaches such links before it frees what they
 * point to, and ends the camera threads before the window they read.
 */
#include "program/assembly/main_window_assembly.h"

#include "app/app_log.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/skin_geometry.h"
#include "app/settings/voice_names.h"
#include "robot/bump_detector.h"
#include "robot/color_tracker.h"
#include "robot/object_tracker.h"
#include "robot/robot.h"
#include "vision/motion_detector.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {

// The order of construction is fixed by what each part takes directly: vision, remote control,
// view sender, behaviour set, motion action, feeds, sound, indicators, run engine, window. A part
// moved up would be handed a null pointer, or a reference made from one. Most peers may be null;
// this object's own part or page then takes the place where there is one.
CMainWindowAssembly::CMainWindowAssembly(MainWindowServices services, MainWindowPeers peers,
                                         const std::string& commandLineFile)
    : m_services(std::move(services)),
      m_errandHost(peers.errandHost),
      m_cameraPage(std::make_unique<CCameraPrefsPpg>(nullptr)),
      m_emailPage(std::make_unique<CEmailPrefsPpg>(m_services.programFolder + "/" + kMailKeyFileName)),
      m_avoidancePage(vision::ObstacleDetector::Instance()) {
  robot::CRobot* robot = peers.robot;
  m_robot = robot;
  if (m_errandHost != nullptr) m_errandHost->Attach(&m_services.dispatcher, &m_services.prompts);
  // These callbacks are stored before the window, the run engine and the remote part exist, so
  // they capture this object and test the member at each call. Capturing the pointers here would
  // freeze them at null.
  CameraVisionEnvironment cameras{
      m_services.dispatcher,
      m_services.prompts,
      [this](const void* variable) {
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
      nullptr,  // the feeds below, once the motion action exists
      nullptr,
      vision::ObstacleDetector::Instance(),
      vision::MotionDetector::Instance(),
      // The vision camera opened: the colour targets for its frame size, and a logged-in
      // controller gets the view size.
      [this] {
        if (m_runEngine) m_runEngine->UpdateColorTargets(nullptr);
        if (m_remote) m_remote->SendViewSize();
      },
      [this](int camera) {
        // Any camera number other than kVisionCamera repaints the obstacle view.
        m_services.frame.Invalidate(camera == kVisionCamera ? kVisionView : kObstacleView);
      },
      {},
      nullptr};
  m_vision = std::make_unique<CLiveVision>(LiveVisionEnvironment{
      m_services.controls, m_services.prompts, m_services.programFolder + "/", m_services.engineFolder,
      m_services.progress, m_services.endDialog, [this] { return m_mainDlg != nullptr && m_mainDlg->RecognitionOn(); },
      [this] {
        if (m_mainDlg) m_mainDlg->SaveTrainingSettings();
      },
      std::move(cameras), m_services.cameraViews});

  RemoteControlPart* remote = peers.remoteControl;
  // A remote control handed in by the caller wins. An own one is made only without it and with
  // dialogs to show, so "remote" can be set while m_remote stays null; the code below that tests
  // m_remote concerns the own part alone.
  if (remote == nullptr && m_services.remoteDialogs != nullptr) {
    m_remote = std::make_unique<remote::CRemoteControl>(remote::RemoteControlEnvironment{
        m_services.dispatcher, m_services.prompts, *m_services.remoteDialogs,
        peers.remoteSettings != nullptr ? peers.remoteSettings : &m_remotePage,
        m_services.programFolder + "/", nullptr, {}, m_services.remoteWaitDialogs});
    remote = m_remote.get();
  }
  // The sender gets a callback for the link instead of the link itself, so the link is looked up
  // whenever the callback runs; without a remote control it gets null.
  m_viewSender = std::make_unique<CCameraViewSender>(
      [remote] { return remote != nullptr ? remote->CameraViewLink() : nullptr; }, *m_cameraPage,
      ViewSize{kVisionView.width, kVisionView.height}, ViewSize{kObstacleView.width, kObstacleView.height});
  // Frames() may be null, so each hook on it is installed under a test. The hook keeps a raw
  // pointer to the sender, which the destructor leaves alive until the vision part is gone.
  if (CCameraFrames* frames = m_vision->Frames()) {
    frames->Environment().viewDrawn = [sender = m_viewSender.get()](int camera, const CDib24Bitmap& frame,
                                                                  std::span<const DetectionEvent> events) {
      sender->OnViewDrawn(camera, frame, events);
    };
  }

  // The set keeps a pointer into the vision part's library, so it is made after that part and
  // freed before it.
  m_behaviorSet = std::make_unique<behaviors::CBehaviorSet>(m_services.controls, m_services.prompts,
                                                            &m_vision->Library());

  // Without a robot neither the status poster nor the motion action exists, and the parts below
  // receive a null motion pointer. The poster comes first because the action takes it by
  // reference.
  if (robot != nullptr) {
    m_motionStatus = std::make_unique<MotionStatusPoster>(m_services.dispatcher);
    m_motion = std::make_unique<behaviors::CMotionAction>(
        *m_motionStatus, m_motionPage.Values(),
        behaviors::MotionActionParts{robot, robot::ObjectTracker::Instance(), robot::ColorTracker::Instance(),
                                     robot::BumpDetector::Instance(), vision::ObstacleDetector::Instance()});
  }
  // The camera threads' feeds: the collision detector, the motion action's trackers and, outside
  // behaviour motions, the object tracker for the demonstration errand.
  m_cameraFeeds = std::make_unique<CCameraFeeds>(robot::BumpDetector::Instance(), m_motion.get(),
                                                 robot != nullptr ? robot::ObjectTracker::Instance() : nullptr);
  if (CCameraVision* cameras = m_vision->Cameras()) {
    // A collision peer replaces the first feed only; the colour targets still go to the feeds made
    // here.
    cameras->SetFeeds(peers.collision != nullptr ? peers.collision : m_cameraFeeds.get(), m_cameraFeeds.get());
  }
  if (CCameraFrames* frames = m_vision->Frames()) {
    frames->Environment().objectSighted = [feeds = m_cameraFeeds.get(), vision = m_vision.get()](
                                              const ObjectSighting& sighting, int frameWidth) {
      // No sighting is passed on while the object library is changing.
      if (!vision->LibraryChanging()) feeds->OnObjectSighted(sighting, frameWidth);
    };
  }
  m_sound = std::make_unique<CSoundParts>(SoundPartsEnvironment{
      m_services.dispatcher, m_services.prompts, m_services.programFolder,
      [this] {
        // The page is read whenever the callback runs, so the values handed over are the page's at
        // that moment and not those at construction.
        const CSoundPrefsPpg& page = m_soundPage;
        return behaviors::SoundPageSettings{page.RecognitionSpeakObject(),
                                            page.RecognitionSequentialFramesThreshold(),
                                            page.RecognitionRepeatInterval(),
                                            page.RecognitionNewObjectBeforeRepeat(),
                                            page.SoundDirectSound(),
                                            page.SoundInterrupt(),
                                            page.SoundTTSVoice()};
      },
      [this] { return m_mainDlg != nullptr && m_mainDlg->SoundOn(); },
      [this] {
        if (m_indicators) m_indicators->OnSoundToggle();
      },
      [this] { return m_runEngine != nullptr && m_runEngine->RunState() == behaviors::kRunRunning; },
      [this](const std::string& text) {
        if (m_runEngine) m_runEngine->OnSpeechRecognized(text);
      },
      [this](int level) {
        if (m_runEngine) m_runEngine->OnSoundLevel(level);
      },
      m_remote.get(),
      // The text interface's client: play results, and whether it senses speech and levels.
      [this](const std::string& line) { PostApiEvent(line); },
      [this] { return m_textInterface != nullptr && m_textInterface->SensesSpeech(); },
      [this] { return m_textInterface != nullptr && m_textInterface->SensesSoundLevel(); },
      // On a PC that controls a robot, recognised phrases and Try It's sounds go to the robot.
      [this](const std::string& text) {
        // Recognised text is sent only while this computer is the controlling side of an
        // established connection; otherwise this callback does nothing.
        if (m_remote && m_remote->IsEstablishedClient()) m_remote->Client().Send(RP_SPEECH, remote::EncodeText(text));
      },
      [this](const std::string& fileAndPhrase) {
        // The result tells the sound part whether the request went to the robot: false when there
        // is no established connection to one, true once it has been given to the client for
        // sending.
        if (!m_remote || !m_remote->IsEstablishedClient()) return false;
        m_remote->Client().Send(RP_PLAY, remote::EncodeText(fileAndPhrase));
        return true;
      }});
  if (m_services.speechResults != nullptr) {
    // The speech part keeps a raw pointer to this link, so the destructor frees the sound part
    // before the link.
    m_speechResultsLink = std::make_unique<CSpeechResultsLink>(*m_services.speechResults);
    m_sound->Speech().AttachResultsWindow(m_speechResultsLink.get());
  }
  // Without a help service no indicators are made, which is why m_indicators is tested wherever it
  // is used. They take the motion and sound parts as raw pointers and so come after both.
  if (m_services.help != nullptr) {
    m_indicators = std::make_unique<CIndicatorPart>(
        IndicatorEnvironment{m_services.controls, m_services.prompts, m_services.dispatcher, *m_services.help,
                             m_services.helpFolder},
        IndicatorServices{robot, m_motion.get(), m_sound.get(),
                          [vision = m_vision.get()] { vision->TrainUntrainedObjects(); }});
  }

  // This has to come between the parts above and the window: the engine takes the motion action
  // and the remote part, while the window's parts below take the email and time trigger pointers
  // that are set in this call. Made any later, those two would reach the window as null.
  BuildRunEngine();

  MainWindowParts parts{};
  parts.pages.motion = &m_motionPage;
  parts.indicators = m_indicators.get();
  parts.remoteControl = remote;
  parts.pages.remoteControl = peers.remoteSettings;
  parts.pages.sight = &m_sightPage;
  parts.pages.camera = m_cameraPage.get();
  parts.pages.sound = &m_soundPage;
  parts.pages.remoteControl = &m_remotePage;
  parts.pages.email = m_emailPage.get();
  parts.pages.avoidance = &m_avoidancePage;
  parts.pages.log = &m_logPage;
  parts.pages.about = &m_aboutPage;
  parts.controlThread = peers.controlThread;
  parts.vision = m_vision.get();
  parts.behaviors = m_behaviorSet.get();
  parts.sound = m_sound.get();
  parts.speech = &m_sound->Speech();
  parts.email = m_email.get();
  parts.timeTriggers = m_timeTriggers.get();
  // From here on the callbacks above that test m_mainDlg find a window; until this point they
  // answered false or did nothing.
  m_mainDlg = std::make_unique<CMainDlg>(
      MainDlgEnvironment{m_services.controls, m_services.frame, m_services.prompts, m_services.dispatcher,
                         m_services.programFolder, m_services.changeCurrentDirectory},
      parts, commandLineFile);
  // The camera page was made with a null device map because the map belongs to the window, which
  // exists only now.
  m_cameraPage->SetDeviceMap(&m_mainDlg->CameraDevices());
  CLiveVision& vision = *m_vision;
  CMainDlg& mainDlg = *m_mainDlg;
  m_objectCommands = std::make_unique<ObjectCommands>(ObjectCommandsEnvironment{
      m_services.controls, m_services.prompts, vision, m_behaviorSet.get(),
      [&mainDlg] { return mainDlg.PreferredDistanceUnits(); },
      [&mainDlg] { mainDlg.SetPreferredDistanceUnits(mainDlg.PreferredDistanceUnits(), true); }});
  ObjectCommands& objects = *m_objectCommands;
  m_mainDlg->SetCommandHandler(ids::kAddObject, [&objects] { objects.OnAddObject(); });
  m_mainDlg->SetCommandHandler(ids::kDeleteObject, [&objects] { objects.OnDeleteObject(); });
  m_mainDlg->SetCommandHandler(ids::kModifyObject, [&objects] { objects.OnModifyObject(); });
  m_mainDlg->SetCommandHandler(ids::kSnapshot, [&objects] { objects.OnSnapshot(); });
  if (m_indicators) m_indicators->AttachWindow(m_mainDlg.get());
  behaviors::CBehaviorSet& behaviorSet = *m_behaviorSet;
  behaviorSet.AttachWindow(m_mainDlg.get());
  // Each handler captures its own copy of the id, since the loop variable is gone by the time a
  // command arrives.
  for (int id : behaviors::CBehaviorSet::CommandIds()) {
    m_mainDlg->SetCommandHandler(id, [&behaviorSet, id] { behaviorSet.OnCommand(id); });
  }
  // Without a sheet service the behaviour settings command is neither made nor registered. The
  // voice and compressor sources passed in are null when there is no own remote part.
  if (m_services.sheets != nullptr) {
    m_behaviorSettings = std::make_unique<behaviors::pages::CBehaviorSettingsCommand>(
        behaviorSet, behaviors::pages::BehaviorSettingsEnvironment{
                         *m_services.sheets,
                         [this] {
                           if (m_runEngine) m_runEngine->UpdateColorTargets(nullptr);
                         },
                         [&behaviorSet] { behaviorSet.ApplySelectedBehaviorAvoidance(); },
                         [this] { m_mainDlg->RedrawTabStrip(); }, RobotVoices(), RobotCompressors()});
    m_mainDlg->SetCommandHandler(ids::kBehaviorSettings,
                                 [command = m_behaviorSettings.get()] { command->OnBehaviorSettings(); });
  }
  if (m_remote) {
    // The host takes references to the run engine, the window and the vision part, so it can only
    // be made once all three exist. The remote part keeps just a raw pointer to it, which the
    // destructor clears.
    m_remoteHost = std::make_unique<CRemoteControlHost>(RemoteControlHostParts{
        behaviorSet, *m_runEngine, vision, mainDlg, *m_cameraPage, m_sightPage.Settings(), m_services.prompts,
        m_services.controls, m_services.frame, m_services.programFolder + "/", m_indicators.get(), m_motion.get(),
        m_services.cameraViews});
    m_remote->AttachHost(m_remoteHost.get());
    // The object library: a robot lists it to its controller at login and after each save; a
    // controlling PC works on the robot's, sends its index there and takes the robot's snapshots.
    m_remoteLibraryHost = std::make_unique<CRemoteLibraryHost>(vision, mainDlg, behaviorSet, m_services.controls,
                                                               *m_remoteHost, m_services.programFolder + "/");
    m_remote->AttachLibraryHost(m_remoteLibraryHost.get());
    // BuildSettingsCommand falls back on this link when the caller gave none, so it must be set
    // before that call.
    m_remoteSettingsLink = std::make_unique<CRemoteSettingsLink>(*m_remote, *m_remoteHost, vision);
    remote::CRemoteControl& link = *m_remote;
    vision.SetIndexLink(
        [&link, &vision](std::uint32_t packetType) -> std::optional<bool> {
          // The empty optional is a third answer beside true and false: the images are not
          // elsewhere, so the index was not offered to the link at all.
          if (!vision.Library().ImagesElsewhere()) return std::nullopt;
          return link.Library().SendLibraryIndex(packetType);
        },
        [&link] { link.Library().OnIndexSaved(); });
    // The snapshot command gets a second handler here, one that asks at each press which side to
    // serve: the robot's library while this computer controls a robot, else the local one.
    m_mainDlg->SetCommandHandler(ids::kSnapshot, [&link, &objects] {
      if (link.IsEstablishedClient()) {
        link.Library().RequestObjectSnapshot();
      } else {
        objects.OnSnapshot();
      }
    });
    if (m_services.apiInUseDialogs != nullptr) BuildTextInterface(peers);
  }
  // This reads m_mainDlg and the remote settings link, so it stays below both.
  BuildSettingsCommand(peers);
  behaviors::CRunEngine& engine = *m_runEngine;
  // The run engine was built before the window, so it learns of the window only now; the same
  // holds for the behaviour set and the indicators above.
  engine.AttachWindow(m_mainDlg.get());
  ControlHost& controls = m_services.controls;
  // Try It and Run are dropped when they arrive while their control is disabled. Stop has no such
  // test and goes straight to the engine.
  m_mainDlg->SetCommandHandler(ids::kTryIt, [&engine, &controls] {
    if (controls.IsEnabled(ids::kTryIt)) engine.OnTryIt();
  });
  m_mainDlg->SetCommandHandler(ids::kRun, [&engine, &controls] {
    if (controls.IsEnabled(ids::kRun)) engine.OnRun();
  });
  m_mainDlg->SetCommandHandler(ids::kStop, [&engine] { engine.OnStop(); });
  m_vision->SetObjectNameFiller([&behaviorSet] { behaviorSet.FillObjectNameCombo(); });
  m_avoidanceTarget = std::make_unique<behaviors::ObstacleDetectorTarget>(*vision::ObstacleDetector::Instance());
  behaviorSet.AttachAvoidanceTarget(m_avoidanceTarget.get());
  // A snapshot answers a controller's pending request first (a robot's); else a colour button
  // waiting for a colour takes it; other snapshots stay the object library's.
  // Without a running vision camera the snapshot command says "No camera present."; on a PC
  // controlling a robot a colour button asks the robot's camera.
  m_colorPick = std::make_unique<CameraColorPick>(
      [this, &objects] {
        if (m_remote && m_remote->IsEstablishedClient()) return m_remote->Library().RequestColorSnapshot();
        return objects.OnSnapshot();
      },
      [this](const CDib24Bitmap& frame) { return m_chooseColor ? m_chooseColor(frame) : kColorNone; });
  if (m_remote) m_remote->Library().AttachColorPick(m_colorPick.get());
  if (CCameraFrames* frames = m_vision->Frames()) {
    // "next" copies the handler in place before the assignment replaces it. Fetching it from the
    // environment inside the handler would find this same handler and call it without end. The
    // first taker ends the chain: the remote library, then the colour pick, then the earlier
    // handler if there is one.
    frames->Environment().snapshotTaken = [remote = m_remote.get(), pick = m_colorPick.get(),
                                           next = frames->Environment().snapshotTaken](const CDib24Bitmap& frame) {
      if (remote != nullptr && remote->Library().OnSnapshotTaken(frame)) return;
      if (!pick->OnSnapshotTaken(frame) && next) next(frame);
    };
  }
}

// Needs the own remote part, the in-use dialogs, the target lists, the run engine and the sound
// part, all of which are used here without a test. The constructor calls it only under the first
// two conditions and after building the rest.
void CMainWindowAssembly::BuildTextInterface(const MainWindowPeers& peers) {
  RemoteControlSettings* settings = peers.remoteSettings != nullptr ? peers.remoteSettings : &m_remotePage;
  m_textInterface = std::make_unique<remote::CTextInterface>(remote::TextInterfaceEnvironment{
      m_services.dispatcher, *m_services.apiInUseDialogs, m_remote->Server().Refusals(),
      [settings] { return settings->RCPassword(); },
      // "Disable API control": mode 0, saved.
      [this, settings] {
        // The settings may come from the caller and need not be the dialog page; the mode is then
        // left as it is, and only the saving takes place.
        if (auto* page = dynamic_cast<CRemoteControlPrefsPpg*>(settings)) page->SetRCType(remote::kRCTypeNone);
        m_mainDlg->SaveSettings(false);
      },
      [this] { m_remote->ConnectRemoteControl(false); },
      [this](const std::string& text) { m_services.prompts.Notify(text); }, nullptr});
  m_textHost = std::make_unique<CTextInterfaceHost>(TextInterfaceHostParts{
      *m_runEngine, *m_targetLists, *m_vision, *m_sound, m_services.programFolder + "/", m_motion.get(),
      m_robot, m_indicators.get()});
  m_textInterface->AttachHost(m_textHost.get());
  m_remote->AttachTextInterface(m_textInterface.get());
  // Event lines from the motion action (control thread) and the sound action (its worker).
  std::lock_guard lock(m_apiEventLock);
  // The pointer is published last, when the interface already has its host, and under the lock,
  // because PostApiEvent reads it from other threads.
  m_apiEvents = m_textInterface.get();
  if (m_motionStatus) m_motionStatus->SetEventSink([this](const std::string& line) { PostApiEvent(line); });
}

void CMainWindowAssembly::PostApiEvent(const std::string& line) {
  // The lock is held during the whole call and not just while the pointer is read. The destructor
  // clears the pointer under the same lock, so it waits for a line being posted and cannot free
  // the interface beneath it. Lines that come before the interface exists or after the clearing
  // are dropped.
  std::lock_guard lock(m_apiEventLock);
  if (m_apiEvents != nullptr) m_apiEvents->PostAPIEvent(line);
}

// On a PC that controls a robot the behaviour pages list the robot's voices and compressors,
// fetched in the Retrieving Settings dialog; otherwise this computer's.
behaviors::pages::CBehaviorSoundPrefsPpg::VoiceSource CMainWindowAssembly::RobotVoices() {
  if (!m_remote) return nullptr;
  return [control = m_remote.get()](std::vector<std::string>& names) {
    if (!control->IsEstablishedClient()) {
      EnumerateVoices(names);
      return;
    }
    remote::RobotNames robot;
    // The list is emptied before the dialog runs, so a failed or cancelled fetch leaves no names
    // instead of this computer's, which the robot may not have.
    names.clear();
    if (control->Waits().RunRetrieveSettings(RP_COMPRESSORS_REQUEST, robot) == remote::kDialogOk) {
      names = std::move(robot.voices);
    }
  };
}

behaviors::pages::CVideoPrefsPpg::CompressorSource CMainWindowAssembly::RobotCompressors() {
  if (!m_remote) return nullptr;
  return [control = m_remote.get()](behaviors::pages::CVideoPrefsPpg& page) {
    if (!control->IsEstablishedClient()) {
      behaviors::pages::EnumerateLocalCompressors(page);
      return;
    }
    remote::RobotNames robot;
    // One request brings both voices and compressors, so this is the same call as for the voices.
    // Any result but OK leaves the page as it was.
    if (control->Waits().RunRetrieveSettings(RP_COMPRESSORS_REQUEST, robot) != remote::kDialogOk) return;
    for (const std::string& line : robot.compressors) {
      // A line that does not parse is skipped, and the ones after it are still added.
      if (const auto c = remote::ParseCompressorLine(line)) {
        page.AddCompressor(c->name, c->capabilities, c->keyFrameRate, c->pFramesPerKey, c->quality);
      }
    }
  };
}

// Builds the engine and the parts that refer to it both ways. The engine takes its services at
// construction, while the time triggers and the email part take the engine, so those two are made
// after it and attached to the services at the end.
void CMainWindowAssembly::BuildRunEngine() {
  CCameraVision* cameras = m_vision->Cameras();
  if (cameras != nullptr) {
    m_targetLists = std::make_unique<behaviors::CVisionTargetLists>(
        behaviors::CVisionTargetLists::Lists{cameras->ColorTargetLock(), cameras->ColorTargets(),
                                             cameras->MotionTargetLock(), cameras->MotionTargets()},
        [cameras] { return cameras->VisionFrame().Width(); }, [cameras] { return cameras->VisionFrame().Height(); },
        vision::MotionDetector::Instance());
  } else {
    // Without cameras the lists refer to members of this object, so the engine still has valid
    // lists and locks to work with; there is no frame size or motion detector to ask.
    m_targetLists = std::make_unique<behaviors::CVisionTargetLists>(
        behaviors::CVisionTargetLists::Lists{m_noColorLock, m_noColors, m_noMotionLock, m_noMotions}, nullptr,
        nullptr, nullptr);
  }
  CLiveVision& vision = *m_vision;
  CCameraFrames* frames = vision.Frames();
  behaviors::RunEngineEnvironment environment{
      .behaviors = *m_behaviorSet,
      .prompts = m_services.prompts,
      .clock = platform::SystemWallClock(),
      .vision = *m_targetLists,
      .library = &vision.Library(),
      .distance = frames != nullptr ? frames->Environment().distance : DistanceEstimate(),
      .libraryChanging = [&vision] { return vision.LibraryChanging(); },
      .recognitionOn = [this] { return m_mainDlg != nullptr && m_mainDlg->RecognitionOn(); },
      // Training for the behaviours comes before the camera thread recognises for them.
      .setRecognitionRequired =
          [this](bool required) {
            m_vision->SetRecognitionRequired(required);
            if (m_indicators) m_indicators->SetRecognitionRequired(required);
          },
  };
  behaviors::CBehaviorSet& behaviorSet = *m_behaviorSet;
  m_launchRecord = std::make_unique<behaviors::CLaunchRecordActions>(behaviors::LaunchRecordEnvironment{
      {m_services.dispatcher, cameras, m_services.programFolder + "/",
       [&behaviorSet](int slot) -> behaviors::CBehavior* {
         // A slot outside the range gives null instead of a reference past the end: both -1 and
         // kBehaviorCount do so, while 0 and kBehaviorCount - 1 give a behaviour.
         return slot >= 0 && slot < behaviors::kBehaviorCount ? &behaviorSet.Behavior(slot) : nullptr;
       },
       [this] { return m_runEngine != nullptr && m_runEngine->HasCurrentBehavior(); },
       [&behaviorSet] { return behaviorSet.FromPeer(); },
       // Photos and clips go by mail through the email part, made below with the run engine.
       behaviors::RecordMailThrough([this] { return m_email.get(); })},
      m_services.cameraViews});
  m_engineServices = std::make_unique<CRunEngineServices>(m_sound.get(), m_launchRecord.get());
  // The environment is moved into the engine, so nothing below may read the local one.
  m_runEngine = std::make_unique<behaviors::CRunEngine>(std::move(environment), m_motion.get(),
                                                        m_engineServices.get(), m_remote.get());
  m_behaviorSet->AttachRunEngine(m_runEngine.get());
  behaviors::CRunEngine& engine = *m_runEngine;
  m_timeTriggers =
      std::make_unique<behaviors::CTimeTriggers>(*m_behaviorSet, engine, [&engine] { return engine.Now(); });
  m_email = std::make_unique<behaviors::CEmailBehaviors>(behaviors::EmailEnvironment{
      .behaviors = *m_behaviorSet,
      .engine = engine,
      .prompts = m_services.prompts,
      .settings =
          [this] {
            // The Email page's clear password, unless a view attached another source.
            const std::function<std::string()> page = [this] { return m_emailPage->GetPassword(); };
            // The window is used here without a test, so the mail settings can be read only while
            // it exists. The password source is chosen at each call, so one attached after
            // construction is used from then on.
            return behaviors::ReadEmailSetup(m_mainDlg->RobotSettings(), m_emailPassword ? m_emailPassword : page);
          },
      .runSendingDialog =
          [this](email::CMailManager& manager) {
            // Until a sending dialog is attached, this callback does nothing.
            if (m_sendingEmailDialog) m_sendingEmailDialog(manager);
          },
      .refusedHost = {},
      .prepareAccount = nullptr,
  });
  m_engineServices->AttachTimeTriggers(m_timeTriggers.get());
  m_engineServices->AttachEmail(m_email.get());
  if (frames != nullptr) {
    // The frames keep a raw engine pointer in this hook; the destructor clears it before the
    // engine goes.
    frames->Environment().matchDetections = [engine = m_runEngine.get()](std::span<const DetectionEvent> events) {
      engine->OnVisionFrame(events);
    };
  }
}

// Prepares the avoidance and log pages first, then makes the settings command. The early return
// without a sheet service skips only the command, so both pages are set up either way.
void CMainWindowAssembly::BuildSettingsCommand(const MainWindowPeers& peers) {
  CLiveVision& vision = *m_vision;
  CCameraVision* cameras = vision.Cameras();
  m_avoidancePage.SetEnvironment(CAvoidancePrefsPpg::Environment{
      m_services.programFolder + "/", vision::ObstacleDetector::Instance(),
      [cameras] { return cameras != nullptr && cameras->RequestCalibrationFrame(); }, m_services.adjustCalibration,
      m_remote ? std::function<bool(CDib24Bitmap&)>([control = m_remote.get()](CDib24Bitmap& image) {
        return control->Waits().DownloadImageInto(remote::kCalibrationImageName, image);
      })
               : nullptr});
  if (CCameraFrames* frames = vision.Frames()) {
    frames->Environment().calibrationFrame = [page = &m_avoidancePage](const CDib24Bitmap& frame) {
      page->OnCalibrationFrame(frame);
    };
  }
  platform::GuiDispatcher& dispatcher = m_services.dispatcher;
  m_logPage.SetActions(
      m_services.programFolder + "/" + kLogFileName,
      [this](const std::vector<std::string>& arguments, std::function<void(int)> failed) {
        return m_launcher.Launch(arguments, std::move(failed));
      },
      [&dispatcher](const std::string& text) {
        dispatcher.Post(platform::GuiMessage(platform::MessageKind::WM_LOG_ERROR, text));
      },
      [] { return LogErase(); });
  if (m_services.sheets == nullptr) return;
  m_settingsCommand = std::make_unique<CSettingsCommand>(
      SettingsSheetPages{m_sightPage, *m_cameraPage, m_soundPage, m_remotePage, *m_emailPage, m_motionPage,
                         m_avoidancePage, m_logPage, m_aboutPage},
      SettingsCommandEnvironment{*m_services.sheets, *m_mainDlg, m_services.prompts, m_services.controls,
                                 peers.settingsLink != nullptr ? peers.settingsLink : m_remoteSettingsLink.get(),
                                 peers.remoteControl != nullptr ? peers.remoteControl : m_remote.get(), nullptr,
                                 m_vision.get(),
                                 [this, &vision] {
                                   // The order matters: the index must be read before its
                                   // untrained objects can be trained, and the name list and
                                   // object buttons are refreshed last, from the library just
                                   // loaded.
                                   vision.ReadLibraryIndex(m_mainDlg->LibraryIndexFile());
                                   vision.TrainUntrainedObjects();
                                   vision.FillObjectNameCombo();
                                   m_behaviorSet->UpdateObjectButtons();
                                 },
                                 [this] { m_behaviorSet->UpdateActionControls(); }});
  m_mainDlg->SetCommandHandler(ids::kSettings, [command = m_settingsCommand.get()] { command->OnSettings(); });
}

void CMainWindowAssembly::AttachEmailViews(std::function<void(email::CMailManager&)> sendingDialog,
                                           std::function<std::string()> password) {
  // Both functions are looked up when they are needed, so views may be attached after
  // construction. An empty password function brings back the Email page's own password.
  m_sendingEmailDialog = std::move(sendingDialog);
  m_emailPassword = std::move(password);
}

void CMainWindowAssembly::AttachColorViews(ColorMenuPopup* menu,
                                           std::function<COLORREF(const CDib24Bitmap&)> chooseColor) {
  m_chooseColor = std::move(chooseColor);
  // With no menu the colour pick is withheld as well, so the behaviour set gets both or neither.
  // The chooser stored above is read at each snapshot; while it is empty the pick yields
  // kColorNone.
  m_behaviorSet->AttachColorChoice({menu, menu != nullptr ? m_colorPick.get() : nullptr, [this] {
                                       if (m_runEngine) m_runEngine->UpdateColorTargets(nullptr);
                                     }});
}

// Takes the parts down so that whoever holds a raw pointer goes, or is detached, before the part
// it points to. A new part that keeps such a pointer needs its place in this order.
CMainWindowAssembly::~CMainWindowAssembly() {
  if (m_errandHost != nullptr) m_errandHost->Attach(nullptr, nullptr);
  // The text interface goes first: its host works on everything below.
  if (m_motionStatus) m_motionStatus->SetEventSink({});
  {
    // Taking the lock waits for an event line still being posted from another thread; after it,
    // later lines are dropped and the interface can be freed.
    std::lock_guard lock(m_apiEventLock);
    m_apiEvents = nullptr;
  }
  if (m_remote) m_remote->AttachTextInterface(nullptr);
  m_textInterface.reset();
  m_textHost.reset();
  // A recording uses the vision camera's capture object: it ends before the camera closes.
  m_launchRecord->Video().Stop();
  if (m_remote) {
    // The remote part outlives this body, while the vision part, the window and the behaviour set
    // that its hosts work on are freed below, so the links are cut here.
    m_remote->AttachHost(nullptr);
    m_remote->AttachLibraryHost(nullptr);
    m_remote->Library().AttachColorPick(nullptr);
    m_vision->SetIndexLink(nullptr, nullptr);
  }
  // The camera threads read the main window's toggles: they end first.
  m_vision->CloseVisionCamera();
  m_vision->CloseObstacleCamera();
  if (m_indicators) m_indicators->AttachWindow(nullptr);
  m_objectCommands.reset();
  // The hook holds the engine pointer and would outlast the engine, because the vision part is
  // freed last.
  if (CCameraFrames* frames = m_vision->Frames()) frames->Environment().matchDetections = nullptr;
  m_mainDlg.reset();
  // The behaviour set stays until after the engine is gone, so it must forget it first.
  m_behaviorSet->AttachRunEngine(nullptr);
  if (m_engineServices) {
    // The services hold raw pointers to the email part and the time triggers, which are freed
    // next, before the services themselves.
    m_engineServices->AttachEmail(nullptr);
    m_engineServices->AttachTimeTriggers(nullptr);
  }
  // Users go before what they use: the email part and the triggers hold the engine, the engine
  // holds its services, and the services hold the launch and record actions.
  m_email.reset();
  m_timeTriggers.reset();
  m_runEngine.reset();
  m_engineServices.reset();
  m_launchRecord.reset();
  m_behaviorSettings.reset();
  // The indicators point to both the sound part and the motion action, and the feeds to the motion
  // action, so they are freed ahead of these.
  m_indicators.reset();
  m_sound.reset();
  m_speechResultsLink.reset();
  m_cameraFeeds.reset();
  m_motion.reset();
  m_behaviorSet->AttachWindow(nullptr);
  m_behaviorSet.reset();
  // The vision part goes last here because the behaviour set and the run engine both pointed into
  // its library.
  m_vision.reset();
}

}  // namespace orvo::app
