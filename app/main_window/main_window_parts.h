#pragma once
// The components that the main window coordinates but that are built elsewhere, each seen
// through the narrow interface of the calls the main window makes into it. A component that is
// not built yet is left null: every step that needs it is skipped, and the step names below
// say which component fills it. Nothing here pretends to work: a missing part does nothing and
// reports nothing done.
//
// The components are owned by the main window's owner (the program's start-up code or a test)
// and outlive it; they are attached at construction (MainWindowParts).

#include <optional>
#include <string>

#include "app/dialog/dialog_table.h"
#include "app/packet_sink.h"
#include "app/settings_registry.h"

namespace orvo::app {

// The arrow keys, numbered as the classic virtual-key codes.
inline constexpr int kKeyLeft = 0x25;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyRight = 0x27;
inline constexpr int kKeyDown = 0x28;

// A page of the settings sheet: it holds its settings and registers them.
class SettingsPage {
 public:
  virtual ~SettingsPage() = default;
  virtual void RegisterSettings(CSettingsRegistry& registry) = 0;
  // Its settings were loaded from the file (at start-up, when this PC's settings come back) or
  // received from a controlling PC and saved: the page puts them to use.
  virtual void OnSettingsLoaded() {}
};

// The remote-control mode (`RCType`) in which this PC controls a remote robot.
inline constexpr int kRCTypeRemoteClient = 2;

// The Remote Control page: the remote-control mode (`RCType`; kRCTypeRemoteClient = this PC
// controls a robot).
class RemoteControlSettings : public SettingsPage {
 public:
  virtual int RCType() const = 0;
  // The robot's dotted IPv4 address (`RCServerIP`), the port (`RCPort`, default 9000) and the
  // password digest (`RCPassword`; empty: no password set).
  virtual std::string RCServerIP() const { return {}; }
  virtual unsigned RCPort() const { return 9000; }
  virtual std::string RCPassword() const { return {}; }
  // Stores the digest of a typed password as `RCPassword` and saves that setting.
  virtual void SetPassword(const std::string& password) { (void)password; }
};

// The Log page: `EnableLogging` and `ShowLogWindow`.
class LogSettings : public SettingsPage {
 public:
  virtual bool EnableLogging() const = 0;
  virtual bool ShowLogWindow() const = 0;
};

// The nine pages, in the order the sheet shows them and the settings are registered.
struct SettingsPages {
  SettingsPage* sight = nullptr;
  SettingsPage* camera = nullptr;
  SettingsPage* sound = nullptr;
  RemoteControlSettings* remoteControl = nullptr;
  SettingsPage* email = nullptr;
  SettingsPage* motion = nullptr;
  SettingsPage* avoidance = nullptr;
  LogSettings* log = nullptr;
  SettingsPage* about = nullptr;
};

// Cameras, their threads, the recognition engine and the object library (live vision).
class VisionPart {
 public:
  virtual ~VisionPart() = default;
  // The object library reads its own index file; false when it could not.
  virtual bool ReadLibraryIndex(const std::string& indexFile) = 0;
  // The library reads an index kept inside a settings file (section "ImageLibrary" of older
  // versions) and, when that succeeds, writes it to its own index file at once; true when the
  // index was moved (the settings file is then rewritten without it).
  virtual bool MoveLibraryIndexFrom(const std::string& settingsFile) = 0;
  // After the settings are read: the engine's search parameters for the library's size.
  virtual void SetSearchParameters() = 0;
  // Every library object is marked untrained (the training settings changed).
  virtual void MarkAllUntrained() = 0;
  // The behaviour editor's object-name list (1113) is filled from the library.
  virtual void FillObjectNameCombo() = 0;
  // The rest of the start of vision after the control thread: loads the recognition engine
  // and its library when not loaded, trains untrained objects, opens the cameras.
  virtual void LoadEngineAndOpenCameras(bool report) = 0;
  virtual void CloseVisionCamera() = 0;
  virtual void CloseObstacleCamera() = 0;
  virtual void UnloadRecognizer() = 0;
  // The recognition button changed: the vision camera thread recognises objects only while it
  // is on (or something requires recognition).
  virtual void SetRecognitionOn(bool /*on*/) {}
};

// The control thread and its controller debug window, which run the robot core's control
// step. Started once, by the first start of vision; ended (and joined) when the main window is
// destroyed, which switches the motors off.
class ControlThreadPart {
 public:
  virtual ~ControlThreadPart() = default;
  virtual void Start() = 0;
  // Asks the thread to quit and waits for its end without a time limit.
  virtual void RequestQuitAndJoin() = 0;
};

// The position and battery indicators, the toggles' side effects, help and the manual drive.
class IndicatorPart {
 public:
  virtual ~IndicatorPart() = default;
  virtual void UpdateRobotPosition() = 0;  // every timer tick
  virtual void UpdateBatteryStatus() = 0;  // every tenth tick
  // An arrow key (kKeyLeft ...) pressed or released while control `focusId` has the focus;
  // true when the manual drive took it.
  virtual bool OnArrowKey(int focusId, int key, bool pressed) = 0;
  virtual void DriveButtonDown(int buttonId) = 0;
  virtual void DriveButtonUp(int buttonId) = 0;
  // The focus left the drive buttons: a held arrow key's release will not reach them, so its
  // direction ends now.
  virtual void DriveFocusLost() = 0;
  // The window was deactivated: every held direction (keys and mouse) ends.
  virtual void WindowDeactivated() = 0;
};

// What the behaviour set needs of the main window: its title, its program folder and the
// LastBehaviorFileName setting.
class BehaviorWindow {
 public:
  virtual ~BehaviorWindow() = default;
  // The window title: "Orvodesk - " and the file's name, or "[Untitled]".
  virtual void SetTitleFileName(const std::optional<std::string>& fileName) = 0;
  virtual const std::string& ProgramFolder() const = 0;  // with its trailing slash
  virtual const std::string& LastBehaviorFileName() const = 0;
  // Sets LastBehaviorFileName and saves it to the settings file.
  virtual void SetLastBehaviorFileName(const std::string& path) = 0;
  // The remote-control mode (2: this PC controls a remote robot).
  virtual int RCType() const = 0;
  // Repaints the tab strip (after a change of selection or name).
  virtual void RedrawTabStrip() = 0;
  // The focus goes to the window itself (which ends a tab-name edit).
  virtual void FocusWindow() = 0;
};

// The behaviour set, its editor on the main window, its files and the run engine.
class BehaviorPart {
 public:
  virtual ~BehaviorPart() = default;
  // Initialisation: the editor's fixed lists and enable states.
  virtual void FillEditorCombosAndStates() = 0;
  virtual void SelectBehavior(int slot) = 0;
  virtual int SelectedBehavior() const = 0;  // -1: none yet
  // The tab strip: a slot's display name, and whether it differs from a default behaviour.
  virtual std::string GetBehaviorName(int slot) const = 0;
  virtual bool DiffersFromDefault(int slot) const = 0;
  // A left-button press on the window outside the controls (the tab strip); true when taken.
  virtual bool OnLButtonDown(int x, int y) = 0;
  // Run state: 0 stopped, 1 trying, 2 trying for a remote controller, 3 running.
  virtual int RunState() const = 0;
  virtual bool HasCurrentBehavior() const = 0;
  virtual void SequencingStep() = 0;          // every second while not stopped
  virtual void CheckAllCompleted() = 0;       // when no time trigger is scheduled
  virtual void Stop() = 0;                    // the Stop command
  // The application became active or inactive (a message may wait for it).
  virtual void OnActivateApp(bool active) { (void)active; }
  // The unsaved-changes question; false when it was answered Cancel.
  virtual bool QuerySaveBehaviors() = 0;
  // Opens a behaviour file (the command line's, or one another copy handed over).
  virtual void OpenBehaviorFile(const std::string& path) = 0;
};

// Sound output of the sound and speech action.
class SoundPart {
 public:
  virtual ~SoundPart() = default;
  virtual void OpenOutput() = 0;
  virtual void CloseOutput() = 0;
};

// Speech recognition and its results window.
class SpeechPart {
 public:
  virtual ~SpeechPart() = default;
  virtual void CreateResultsWindow() = 0;
  virtual void StopRecognition() = 0;
  virtual void DestroyResultsWindow() = 0;
};

// Incoming and outgoing email of the behaviours.
class EmailPart {
 public:
  virtual ~EmailPart() = default;
  virtual bool ReceivingConfigured() const = 0;
  virtual bool HasNewMail() const = 0;
  virtual void CheckIncomingEmail() = 0;
  virtual void ReportReceiveError() = 0;
  virtual void Stop() = 0;  // may wait while mail is still being sent
};

// Time triggers of the behaviours.
class TimeTriggerPart {
 public:
  virtual ~TimeTriggerPart() = default;
  virtual bool Scheduled() const = 0;
  virtual void CheckTimeTriggers() = 0;
  virtual void Clear() = 0;
};

// Remote control (server, client, text command server).
class RemoteControlPart {
 public:
  virtual ~RemoteControlPart() = default;
  // Applies the remote-control mode (server, client or text command server).
  virtual void ConnectRemoteControl(bool report) = 0;
  virtual bool IsEstablishedClient() const = 0;  // this PC controls a robot, logged in
  virtual bool IsApiClientLoggedIn() const = 0;  // a program is logged in to the text server
  // Sends every robot setting to the robot, then the end of the settings.
  virtual void SendRobotSettings(const CSettingsRegistry& robotSettings) = 0;
  // Relays a log line to a logged-in controlling PC, where there is one.
  virtual void RelayLogLine(const std::string& line) = 0;
  // Disconnects a client, stops the client, the server and the text command server.
  virtual void Shutdown() = 0;
  // The robot-side connection that may take a camera view now: a controller is logged in and
  // fewer than 3 packets wait in its send queue; null otherwise (and until remote control is
  // built). The frame handlers send views, RP_VIEW_STOPPED once and RP_DETECTIONS through it.
  virtual PacketSink* CameraViewLink() { return nullptr; }
};

struct MainWindowParts {
  SettingsPages pages;
  VisionPart* vision = nullptr;
  ControlThreadPart* controlThread = nullptr;
  IndicatorPart* indicators = nullptr;
  BehaviorPart* behaviors = nullptr;
  SoundPart* sound = nullptr;
  SpeechPart* speech = nullptr;
  EmailPart* email = nullptr;
  TimeTriggerPart* timeTriggers = nullptr;
  RemoteControlPart* remoteControl = nullptr;
};

}  // namespace orvo::app
