/*
 * Runs the main window from initialisation to shut-down and passes its events on to the component
 * parts, any of which may be null. OnInitDialog has to come first: it sets the paths, registers
 * and loads the settings, then arms the timer and the first paint, which starts the slower parts.
 * Timer ticks, commands and input then go to the parts until StopThreads sets m_bDestroyed, after
 * which the event handlers return without acting. Settings live in two registries, one for the
 * robot and one for this PC, which are saved along different routes.
 */
#include "app/main_window/main_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "app/app_log.h"
#include "app/dialog/dialog_table.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/skin_geometry.h"
#include "app/settings_file.h"
#include "platform/program_folder.h"

namespace orvo::app {
namespace {

constexpr const char* kObjectsFolder = "objects";
constexpr const char* kBehaviorsFolder = "behaviors";
constexpr int kRunStopped = 0;
constexpr int kRunRunning = 3;

// Creates a folder; one that exists already is no error.
void CreateFolder(const std::string& path) {
  if (::mkdir(platform::NativePath(path).c_str(), 0755) != 0 && errno != EEXIST) {
    // A failure is only logged, so start-up goes on without the folder.
    LogPrintf("Can't create folder %s.", path.c_str());
  }
}

bool IsFocusButton(int id) {
  for (int button : ids::kFocusButtons) {
    if (button == id) return true;
  }
  return false;
}

}  // namespace

// Only stores what it is given; nothing is started or registered before OnInitDialog, so a window
// that was never initialised has nothing to stop.
CMainDlg::CMainDlg(MainDlgEnvironment environment, MainWindowParts parts,
                   std::string commandLineFile)
    : m_env(std::move(environment)),
      m_parts(parts),
      m_commandLineFile(std::move(commandLineFile)) {}

CMainDlg::~CMainDlg() {
  // A window that was never destroyed (its view went away first) still stops what it started.
  if (m_bInitialised && !m_bDestroyed) StopThreads();
}

// --- Initialisation ------------------------------------------------------------------------

bool CMainDlg::OnInitDialog() {
  // Set before the path check, so the destructor runs StopThreads even when initialisation ends
  // early below.
  m_bInitialised = true;

  // Paths.
  if (m_env.programFolder.empty()) {
    m_env.prompts.Notify(kCantGetPathText, PromptIcon::Stop);
    m_env.frame.EndDialog(0);
    return false;
  }
  m_programFolder = m_env.programFolder;
  // File and folder names are appended directly to this path, so it has to end in a slash:
  // "/opt/app" becomes "/opt/app/". Calling back() is valid because an empty folder was turned
  // away above.
  if (m_programFolder.back() != '/') m_programFolder += '/';
  if (m_env.changeCurrentDirectory && ::chdir(platform::NativePath(m_env.programFolder).c_str()) != 0) {
    LogPrintf("Can't change to folder %s.", m_env.programFolder.c_str());
  }
  // This is the file that a migration writes to; the one read below may be a different, older
  // file.
  m_settingsFile = SettingsFilePath(m_programFolder);
  m_libraryIndexFile = m_programFolder + kObjectsFolder + "/" + "orvolib.ini";

  // The settings file to read this time: the older one once, when no new one exists.
  const SettingsFileChoice settingsRead = ChooseSettingsFile(m_programFolder);
  // Has to come before LoadSettings, because the registries' Load and Save calls name no file
  // themselves.
  CSetting::SetIniFile(settingsRead.path, settingsRead.section);

  // Registration comes between the paths and the load: it builds a value from m_programFolder, and
  // LoadSettings works on the registered settings.
  RegisterSettings();
  m_cameraDeviceMap.Load(settingsRead.path);
  LoadSettings();

  // Toggles, log.
  m_env.controls.SetCheck(ids::kSoundToggle, m_bSoundOn == 0);  // shown pressed when off
  m_env.controls.SetCheck(ids::kRecognitionToggle, m_bRecognitionOn == 0);
  m_guiThreadId = std::this_thread::get_id();
  LogSetFile(m_programFolder + kLogFileName);
  LogSetWindow(this, &m_env.dispatcher);
  // The switch comes from the log page, so it is known only after LoadSettings.
  LogSetEnabled(EnableLogging());

  // The robot's servers (remote control, text interface) listen before anything of the start-up
  // can show a message box and wait for someone to press OK: a robot without a screen stays
  // reachable. A controlling PC connects at the first paint, with its Connecting dialog.
  if (RCType() != kRCTypeRemoteClient) ConnectRemoteControl();

  // Title, skin and layout (the view has built the controls from the layout table).
  SetTitleFileName(std::nullopt);
  LayOutControls();
  if (m_parts.speech != nullptr) m_parts.speech->CreateResultsWindow();

  CreateFolder(m_programFolder + kObjectsFolder);
  CreateFolder(m_programFolder + kBehaviorsFolder);

  // True only when the index was moved out of the settings file in this run. A PC that controls a
  // remote robot skips the step and leaves any old index where it is.
  const bool libraryMoved = RCType() != kRCTypeRemoteClient && ReadObjectLibrary(settingsRead.path);

  // The settings move to the new file: read from the older one, or the library index left it.
  if (settingsRead.migrating || libraryMoved) {
    SettingsCarryOver carry{settingsRead.path, settingsRead.section, {}};
    // The index now has its own file, so its old section is named as one to leave behind. In a
    // migration without such a move the list stays empty.
    if (libraryMoved) carry.droppedSections.push_back(kLegacyLibrarySection);
    if (!RewriteSettingsFile(m_settingsFile, {&m_localSettings, &m_robotSettings},
                             m_cameraDeviceMap, carry)) {
      LogPrintf("Error writing settings file %s.", m_settingsFile.c_str());
    }
  }

  if (m_parts.vision != nullptr) {
    m_parts.vision->SetSearchParameters();
    // Either key at 0 makes the existing training count as stale. SaveTrainingSettings sets both
    // to 1 after a completed training, so later starts skip this.
    if (m_trainingMonochromeConversion == 0 || m_trainingReduceSize == 0) {
      m_parts.vision->MarkAllUntrained();
    }
    m_parts.vision->FillObjectNameCombo();
  }
  // The editor's lists are filled before SelectBehavior below shows the first behaviour in them.
  if (m_parts.behaviors != nullptr) m_parts.behaviors->FillEditorCombosAndStates();

  m_timerTick = 0;
  m_env.frame.SetTimer(kTimerId, kTimerPeriodMs);
  // Arms OnPaint. Paints that arrive earlier, for instance behind a message box during
  // initialisation, do not trigger the start-up.
  m_bFirstPaint = true;
  if (m_parts.behaviors != nullptr) m_parts.behaviors->SelectBehavior(0);
  return true;
}

// The registry chosen here decides where a page's settings go: SaveSettings can send the robot
// registry to a remote robot, while the local one, with the remote-control and log pages, is
// written only on this PC.
void CMainDlg::RegisterSettings() {
  const SettingsPages& pages = m_parts.pages;
  for (SettingsPage* page : {pages.sight, pages.camera, pages.sound}) {
    if (page != nullptr) page->RegisterSettings(m_robotSettings);
  }
  if (pages.remoteControl != nullptr) pages.remoteControl->RegisterSettings(m_localSettings);
  for (SettingsPage* page : {pages.email, pages.motion, pages.avoidance}) {
    if (page != nullptr) page->RegisterSettings(m_robotSettings);
  }
  if (pages.log != nullptr) pages.log->RegisterSettings(m_localSettings);

  // A setting is registered by the address of its member, and the same address later picks out the
  // single setting to save, as in Save(&m_bSoundOn). The members must therefore stay in place as
  // long as the registry is used.
  m_localSettings.RegisterInt(&m_bSoundOn, "RecognitionPlaySound", 1);
  m_localSettings.RegisterInt(&m_bRecognitionOn, "RecognitionEnabled", 1);
  m_localSettings.RegisterString(&m_lastBehaviorFileName, "LastBehaviorFileName",
                                 m_programFolder + "*.rbt");
  m_localSettings.RegisterInt(&m_preferredDistanceUnits, "PreferredDistanceUnits", -1);
  m_localSettings.RegisterInt(&m_trainingMonochromeConversion, "TrainingMonochromeConversion", 1);
  m_localSettings.RegisterInt(&m_trainingReduceSize, "TrainingReduceSize", 1);
  m_localSettings.RegisterString(&m_rcServerGuid, "RCServerGUID");
}

// The object library's index from its own file, else from the settings file that was read;
// true when the index moved out of the settings file.
bool CMainDlg::ReadObjectLibrary(const std::string& settingsFileRead) {
  if (m_parts.vision == nullptr) return false;  // no library yet: its index stays where it is
  // The index was read from its own file, so nothing moved and the settings file needs no rewrite
  // on its account.
  if (m_parts.vision->ReadLibraryIndex(m_libraryIndexFile)) return false;
  return m_parts.vision->MoveLibraryIndexFrom(settingsFileRead);
}

void CMainDlg::LayOutControls() {
  m_env.controls.SetText(ids::kPositionX, "0.0");
  m_env.controls.SetText(ids::kPositionY, "0.0");
  // The list shows only when both switches are on; with logging off, the wish to see the window
  // has no effect.
  m_env.controls.Show(ids::kLogList, EnableLogging() && ShowLogWindow());
}

// --- First paint ---------------------------------------------------------------------------

void CMainDlg::OnPaint() {
  if (!m_bFirstPaint || m_bDestroyed) return;
  // Cleared before the start-up runs, because its steps can show dialogs and so cause another
  // paint, which would otherwise start everything a second time.
  m_bFirstPaint = false;
  RunFirstPaintStartUp();
}

void CMainDlg::RunFirstPaintStartUp() {
  if (RCType() != kRCTypeRemoteClient) StartVision(true);
  if (m_parts.sound != nullptr) m_parts.sound->OpenOutput();
  // A robot already connected in OnInitDialog, so only the controlling PC does it here.
  if (RCType() == kRCTypeRemoteClient) ConnectRemoteControl();
  // Comes last, so the file opens after the vision, sound and connection steps have run.
  if (!m_commandLineFile.empty() && m_parts.behaviors != nullptr) {
    m_parts.behaviors->OpenBehaviorFile(m_commandLineFile);
  }
}

void CMainDlg::ConnectRemoteControl() {
  if (m_parts.remoteControl != nullptr) m_parts.remoteControl->ConnectRemoteControl(false);
}

void CMainDlg::SetLastBehaviorFileName(const std::string& path) {
  // The new name holds for this run even when saving it fails; the failure is only logged.
  m_lastBehaviorFileName = path;
  if (!m_localSettings.Save(&m_lastBehaviorFileName)) {
    LogPrintf("Error writing settings file %s.", m_settingsFile.c_str());
  }
}

void CMainDlg::RedrawTabStrip() { m_env.frame.Invalidate(kTabStripRect); }

void CMainDlg::FocusWindow() { m_env.controls.SetFocus(0); }

void CMainDlg::SaveTrainingSettings() {
  // Looping over addresses lets one pointer both set the member and name its setting to the
  // registry.
  for (int* key : {&m_trainingMonochromeConversion, &m_trainingReduceSize}) {
    *key = 1;
    m_localSettings.Save(key);
  }
}

void CMainDlg::StartVision(bool report) {
  if (m_bDestroyed) return;  // nothing may start after the threads were stopped
  // The flag keeps a second call from starting the thread again, and tells StopThreads that there
  // is one to join. It stays false when there is no control thread part, so the join never follows
  // a null pointer.
  if (!m_bControlThreadStarted && m_parts.controlThread != nullptr) {
    m_parts.controlThread->Start();
    m_bControlThreadStarted = true;
  }
  // Runs on every call, unlike the thread start above, so a repeated StartVision loads the engine
  // and opens the cameras again.
  if (m_parts.vision != nullptr) m_parts.vision->LoadEngineAndOpenCameras(report);
}

// --- Timer ---------------------------------------------------------------------------------

void CMainDlg::OnTimer(int id) {
  if (id != kTimerId || m_bDestroyed) return;
  if (m_parts.indicators != nullptr) m_parts.indicators->UpdateRobotPosition();

  // The position above is updated on every tick, but this block runs on every tenth: 10 ticks of
  // 100 ms make one second. The count starts at 0, so the first tick already runs it.
  if (m_timerTick == 0) {
    if (m_parts.indicators != nullptr) m_parts.indicators->UpdateBatteryStatus();
    BehaviorPart* behaviors = m_parts.behaviors;
    RemoteControlPart* remote = m_parts.remoteControl;
    // While a text interface client is logged in or this PC is connected as a client, the
    // sequencing and the checks below pause; the battery display goes on.
    const bool remoteBusy =
        remote != nullptr && (remote->IsApiClientLoggedIn() || remote->IsEstablishedClient());
    if (behaviors != nullptr && !remoteBusy && behaviors->RunState() != kRunStopped) {
      behaviors->SequencingStep();
      // The state is read again because the step just taken may have changed it. The mail, time
      // and completion checks need a run in progress with no behaviour current at the moment.
      if (behaviors->RunState() == kRunRunning && !behaviors->HasCurrentBehavior()) {
        if (EmailPart* email = m_parts.email; email != nullptr && email->ReceivingConfigured()) {
          if (email->HasNewMail()) {
            email->CheckIncomingEmail();
          } else {
            // Reached on every pass without new mail, not only after a failure.
            email->ReportReceiveError();
          }
        }
        // Scheduled time triggers take the place of the completion check, so a run that still
        // waits for a time is not treated as completed.
        if (m_parts.timeTriggers != nullptr && m_parts.timeTriggers->Scheduled()) {
          m_parts.timeTriggers->CheckTimeTriggers();
        } else {
          behaviors->CheckAllCompleted();
        }
      }
    }
  }
  // Counts 0 to 9 and wraps, so 9 is followed by 0 and the slow block runs again.
  m_timerTick = (m_timerTick + 1) % 10;
}

// --- Closing -------------------------------------------------------------------------------

void CMainDlg::OnClose() {
  if (m_bDestroyed) return;
  if (m_parts.behaviors != nullptr) {
    // Stopping comes before the question, so after Cancel the window stays open but the behaviours
    // are no longer running.
    m_parts.behaviors->Stop();
    if (!m_parts.behaviors->QuerySaveBehaviors()) return;  // Cancel: the window stays open
  }
  m_env.frame.EndDialog(0);
}

void CMainDlg::OnDestroy() {
  // A second call does nothing, and the destructor checks the same flag, so the shut-down steps
  // run once.
  if (m_bDestroyed) return;
  StopThreads();
}

// Everything OnDestroy does, in its order: the timer, the connections, the cameras, sound,
// engine, speech, email and time triggers, the control thread (joined), the log window.
void CMainDlg::StopThreads() {
  // Set first, so that events arriving during the steps below are ignored and StartVision can't
  // start anything again.
  m_bDestroyed = true;
  m_env.frame.KillTimer(kTimerId);
  if (m_parts.remoteControl != nullptr) m_parts.remoteControl->Shutdown();
  if (m_parts.vision != nullptr) {
    m_parts.vision->CloseVisionCamera();
    m_parts.vision->CloseObstacleCamera();
  }
  if (m_parts.sound != nullptr) m_parts.sound->CloseOutput();
  if (m_parts.vision != nullptr) m_parts.vision->UnloadRecognizer();
  if (m_parts.speech != nullptr) {
    m_parts.speech->StopRecognition();
    m_parts.speech->DestroyResultsWindow();
  }
  if (m_parts.email != nullptr) m_parts.email->Stop();
  if (m_parts.timeTriggers != nullptr) m_parts.timeTriggers->Clear();
  if (m_bControlThreadStarted) {
    // Waits for the thread to end, which has to happen before the members it may use are
    // destroyed.
    m_parts.controlThread->RequestQuitAndJoin();
    m_bControlThreadStarted = false;
  }
  // Comes last so that lines logged by the steps above can still reach the window. Afterwards the
  // log holds no pointer to this object, which may be in its destructor.
  LogSetWindow(nullptr, nullptr);
}

// --- Events --------------------------------------------------------------------------------

void CMainDlg::SetCommandHandler(int id, std::function<void()> handler) {
  // A new handler replaces an earlier one for the same control, and an empty function removes it,
  // so the map never holds a handler that can't be called.
  if (handler) {
    m_commandHandlers[id] = std::move(handler);
  } else {
    m_commandHandlers.erase(id);
  }
}

void CMainDlg::OnCommand(int id) {
  if (m_bDestroyed) return;
  // These four are handled here before the map is searched, so a handler registered for one of
  // them would not run.
  switch (id) {
    case ids::kClose: OnClose(); return;
    case ids::kMinimize: m_env.frame.Minimize(); return;
    case ids::kPreviousPage: OnPreviousPage(); return;
    case ids::kNextPage: OnNextPage(); return;
    default: break;
  }
  const auto handler = m_commandHandlers.find(id);
  if (handler != m_commandHandlers.end()) handler->second();
}

void CMainDlg::OnPreviousPage() {
  if (m_parts.behaviors == nullptr) return;
  const int selected = m_parts.behaviors->SelectedBehavior();
  // Integer division finds the first slot of the current page: 19 / 8 * 8 is 16, and the page
  // before starts at 8. From slots 0 to 7 the result is -8, which wraps to the last page at 96 - 8
  // = 88. With nothing selected (-1), the division gives 0 and the result is also 88.
  int first = (selected / kBehaviorsPerTab) * kBehaviorsPerTab - kBehaviorsPerTab;
  if (first < 0) first = kMaxBehaviors - kBehaviorsPerTab;
  m_parts.behaviors->SelectBehavior(first);
}

void CMainDlg::OnNextPage() {
  if (m_parts.behaviors == nullptr) return;
  const int selected = m_parts.behaviors->SelectedBehavior();
  int first = (selected / kBehaviorsPerTab) * kBehaviorsPerTab + kBehaviorsPerTab;
  // Tests the last slot of the new page. From slot 85 the page starts at 88 and ends at 95, which
  // fits; from slot 90 it would start at 96, so the first page is shown.
  if (first + kBehaviorsPerTab - 1 >= kMaxBehaviors) first = 0;
  m_parts.behaviors->SelectBehavior(first);
}

void CMainDlg::OnNotify(int id, int code) {
  if (!IsFocusButton(id)) return;
  if (code == kNmSetFocus) {
    // The new button's focus notice can arrive before the old one's loss. The old label is then
    // repainted here, and its late loss notice is ignored below because its id no longer matches.
    if (m_focusedButton != 0 && m_focusedButton != id) InvalidateLabel(m_focusedButton);
    m_focusedButton = id;
    InvalidateLabel(id);
  } else if (code == kNmKillFocus && id == m_focusedButton) {
    InvalidateLabel(id);
    m_focusedButton = 0;
  }
}

void CMainDlg::InvalidateLabel(int focusButtonId) {
  const ControlSpec* spec = FindControl(MainWindowLayout(), focusButtonId);
  // A button without an entry in the layout table has no label to repaint.
  if (spec == nullptr) return;
  // The frame lies just outside the label.
  m_env.frame.Invalidate(spec->labelRect.Inset(-1, -1, -1, -1));
}

Rect CMainDlg::FocusedLabelRect() const {
  if (m_focusedButton == 0) return {};
  const ControlSpec* spec = FindControl(MainWindowLayout(), m_focusedButton);
  return spec != nullptr ? spec->labelRect : Rect{};
}

void CMainDlg::OnLButtonDown(int x, int y) {
  if (m_parts.behaviors != nullptr && !m_bDestroyed) m_parts.behaviors->OnLButtonDown(x, y);
}

bool CMainDlg::OnArrowKey(int focusId, int key, bool pressed) {
  // False tells the view that the key was not taken.
  if (m_parts.indicators == nullptr || m_bDestroyed) return false;
  return m_parts.indicators->OnArrowKey(focusId, key, pressed);
}

void CMainDlg::DriveButtonDown(int id) {
  if (m_parts.indicators != nullptr && !m_bDestroyed) m_parts.indicators->DriveButtonDown(id);
}

void CMainDlg::DriveButtonUp(int id) {
  if (m_parts.indicators != nullptr && !m_bDestroyed) m_parts.indicators->DriveButtonUp(id);
}

void CMainDlg::OnDriveFocusLost() {
  if (m_parts.indicators != nullptr && !m_bDestroyed) m_parts.indicators->DriveFocusLost();
}

void CMainDlg::OnDeactivate() {
  if (m_parts.indicators != nullptr && !m_bDestroyed) m_parts.indicators->WindowDeactivated();
}

void CMainDlg::OnActivateApp(bool active) {
  if (m_parts.behaviors != nullptr && !m_bDestroyed) m_parts.behaviors->OnActivateApp(active);
}

void CMainDlg::SetSoundOn(bool on, bool save) {
  m_bSoundOn = on ? 1 : 0;
  // The flag changes in any case; saving is a separate choice, so a temporary change leaves the
  // settings file as it was.
  if (save) m_localSettings.Save(&m_bSoundOn);
}

void CMainDlg::SetRecognitionOn(bool on, bool save) {
  m_bRecognitionOn = on ? 1 : 0;
  if (save) m_localSettings.Save(&m_bRecognitionOn);
  // The vision part is told of every change, whether or not it is saved.
  if (m_parts.vision != nullptr) m_parts.vision->SetRecognitionOn(on);
}

void CMainDlg::SetRCServerGUID(const std::string& guid) {
  m_rcServerGuid = guid;
  if (!m_localSettings.Save(&m_rcServerGuid)) LogPrintf("Error writing settings file %s.", m_settingsFile.c_str());
}

void CMainDlg::SetPreferredDistanceUnits(int unit, bool save) {
  m_preferredDistanceUnits = unit;
  if (save) m_localSettings.Save(&m_preferredDistanceUnits);
}

std::intptr_t CMainDlg::OnCopyData(std::intptr_t dataKind, const std::string& path) {
  if (m_bDestroyed || dataKind != 0 || path.empty()) return 0;
  // Logged before the checks that follow, so a file that is then refused still leaves a trace.
  LogPrintf("Another copy of the program handed over the behavior file %s.", path.c_str());
  // A file handed over follows the same rule as the button: while Open is disabled, nothing may be
  // opened.
  if (!m_env.controls.IsEnabled(ids::kOpen)) return 0;
  if (m_parts.behaviors == nullptr) return 0;
  // The question comes before the open, which replaces the current set; Cancel keeps that set and
  // answers 0.
  if (!m_parts.behaviors->QuerySaveBehaviors()) return 0;
  m_parts.behaviors->OpenBehaviorFile(path);
  return 1;
}

// --- Settings ------------------------------------------------------------------------------

bool CMainDlg::LoadSettings() {
  // Both results are stored before they are combined, so a failed robot load does not skip the
  // local one. The pages are told in either case and work with whatever values are there.
  const bool robot = m_robotSettings.Load(nullptr);
  const bool local = m_localSettings.Load(nullptr);
  SettingsLoaded();
  return robot && local;
}

void CMainDlg::SettingsLoaded() {
  const SettingsPages& p = m_parts.pages;
  for (SettingsPage* page : std::initializer_list<SettingsPage*>{p.sight, p.camera, p.sound, p.remoteControl, p.email,
                                                                  p.motion, p.avoidance, p.log, p.about}) {
    if (page != nullptr) page->OnSettingsLoaded();
  }
}

bool CMainDlg::SaveSettings(bool toRemoteRobot) {
  bool saved = m_localSettings.Save(nullptr);
  // Save stands before the && so that it runs even when the local save failed; the other way
  // round, the robot's settings would be skipped.
  if (!toRemoteRobot) return m_robotSettings.Save(nullptr) && saved;
  RemoteControlPart* remote = m_parts.remoteControl;
  if (remote != nullptr && remote->IsEstablishedClient()) {
    remote->SendRobotSettings(m_robotSettings);
    return saved;
  }
  // By now this PC's own settings have been saved; only the robot's were not sent, and the result
  // is false even so.
  m_env.prompts.Notify(kConnectionDownText);
  return false;
}

int CMainDlg::RCType() const {
  const RemoteControlSettings* page = m_parts.pages.remoteControl;
  // Without the page the mode is 0, which differs from the remote client's, so start-up takes the
  // robot's path.
  return page != nullptr ? page->RCType() : 0;
}

bool CMainDlg::EnableLogging() const {
  return m_parts.pages.log == nullptr || m_parts.pages.log->EnableLogging();
}

bool CMainDlg::ShowLogWindow() const {
  return m_parts.pages.log == nullptr || m_parts.pages.log->ShowLogWindow();
}

std::size_t CMainDlg::PumpMessages() { return m_env.dispatcher.PumpMessages(); }

// --- Title, tabs and indicators ------------------------------------------------------------

void CMainDlg::SetTitleFileName(const std::optional<std::string>& fileName) {
  m_title = std::string(kProductTitle) + " - " + (fileName ? *fileName : kUntitledSet);
  m_env.frame.SetTitle(m_title);
  // The title is also drawn on the skin, so setting the window's text alone would leave the old
  // name on screen.
  m_env.frame.Invalidate(kTitleRect);
}

int CMainDlg::RaisedTab() const {
  const int selected = m_parts.behaviors != nullptr ? m_parts.behaviors->SelectedBehavior() : -1;
  // Slot 19 is on the third page at tab 19 % 8 = 3. The check for negative values matters because
  // -1 % 8 is -1 in C++, not a valid tab.
  return selected < 0 ? 0 : selected % kBehaviorsPerTab;
}

std::array<CMainDlg::TabLabel, 8> CMainDlg::TabLabels() const {
  std::array<TabLabel, 8> labels;
  const BehaviorPart* behaviors = m_parts.behaviors;
  const int selected = behaviors != nullptr ? behaviors->SelectedBehavior() : -1;
  // The page that holds the selected slot: for 19 it starts at 16, so the labels cover slots 16 to
  // 23. With no selection the first page is shown.
  const int first = selected < 0 ? 0 : (selected / kBehaviorsPerTab) * kBehaviorsPerTab;
  for (int i = 0; i < kBehaviorsPerTab; ++i) {
    const int slot = first + i;
    if (behaviors != nullptr) {
      labels[static_cast<std::size_t>(i)] = {behaviors->GetBehaviorName(slot),
                                             slot == selected || behaviors->DiffersFromDefault(slot)};
    } else {
      // No behaviour set yet: the names an untouched set shows.
      labels[static_cast<std::size_t>(i)] = {"Behavior " + std::to_string(slot + 1), false};
    }
  }
  return labels;
}

void CMainDlg::SetShownBattery(double level, bool charging) {
  if (charging != m_bShownCharging) {
    m_bShownCharging = charging;
    m_env.frame.Invalidate(kChargeIconRect);
  }
  // An exact comparison, so any change of the level repaints the gauge, while an equal value costs
  // no repaint.
  if (level != m_shownBatteryLevel) {
    m_shownBatteryLevel = level;
    m_env.frame.Invalidate(kGaugeRect);
  }
}

// --- Log window ----------------------------------------------------------------------------

void CMainDlg::ShowLogLine(std::string_view line) {
  // Asked before Add, because afterwards the size is 100 both when the list has just filled up and
  // when a line was dropped.
  const bool full = m_logList.Lines().size() == LogList::kCapacity;
  m_logList.Add(std::string(line));
  m_env.controls.AddItem(ids::kLogList, line);
  // Drops the same first line that Add dropped, so the control and m_logList keep equal indexes.
  // The top index below relies on that: with 100 lines it is 95.
  if (full) m_env.controls.DeleteItem(ids::kLogList, 0);
  m_env.controls.SetTopIndex(ids::kLogList, static_cast<int>(m_logList.TopIndex()));
  if (m_parts.remoteControl != nullptr) m_parts.remoteControl->RelayLogLine(std::string(line));
}

void CMainDlg::ClearLogWindow() {
  // Both copies are emptied together; otherwise later deletions and scroll positions would no
  // longer match.
  m_logList.Clear();
  m_env.controls.ResetItems(ids::kLogList);
}

void CMainDlg::ShowLogError(std::string_view message) { m_env.prompts.Notify(std::string(message)); }

}  // namespace orvo::app
