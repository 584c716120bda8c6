#pragma once
// CMainDlg, the main window's logic: it owns the settings registries, the camera device map and
// the log list, coordinates the components (main_window_parts.h) and runs the window's life:
// initialisation (OnInitDialog), the start-up at the first paint, the 100 ms timer, the close
// steps and the destroy order. It reaches its window only through the control host, the
// dialog frame and the prompts service; the window toolkit's view forwards its events here.
//
// Start-up has two phases so that the window is visible before the slow steps run:
//   OnInitDialog  paths, settings (the older settings file migrated), log, folders, object
//                 library index, layout, timer;
//   OnPaint       (the first paint only) control thread, recognition engine and cameras, sound
//                 output, remote control, the behaviour file named on the command line.
// A PC that controls a remote robot (RCType 2) reads no object library index and starts no
// cameras, engine or control thread.
//
// Shut-down: OnClose (Stop, the save question, end of the dialog), then OnDestroy, which stops
// every other thread before the members go. The destructor finishes a shut-down that OnDestroy
// did not run, so no thread is left unjoined on any path. GUI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/camera_device_map.h"
#include "app/dialog/control_host.h"
#include "app/dialog/dialog_frame.h"
#include "app/dialog/prompts.h"
#include "app/log_list.h"
#include "app/log_window.h"
#include "app/main_window/main_window_parts.h"
#include "app/settings_registry.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {

// Texts of the main window.
inline constexpr const char* kProductTitle = "Orvodesk";
inline constexpr const char* kUntitledSet = "[Untitled]";
inline constexpr const char* kCantGetPathText = "Can't get path.";
inline constexpr const char* kConnectionDownText =
    "Cannot save settings to remote host because the connection is down.";
// The section of an object library index kept inside an older settings file.
inline constexpr const char* kLegacyLibrarySection = "ImageLibrary";

// Focus notifications of the focus buttons.
inline constexpr int kNmSetFocus = -7;
inline constexpr int kNmKillFocus = -8;

// What the main window needs of its surroundings.
struct MainDlgEnvironment {
  ControlHost& controls;
  DialogFrame& frame;
  Prompts& prompts;
  platform::GuiDispatcher& dispatcher;
  std::string programFolder;          // the program's folder; empty when it could not be found
  bool changeCurrentDirectory = true;  // the process's working folder becomes the program folder
};

class CMainDlg final : public LogWindow, public BehaviorWindow {
 public:
  static constexpr int kTimerId = 1;
  static constexpr int kTimerPeriodMs = 100;
  static constexpr int kBehaviorsPerTab = 8;
  static constexpr int kMaxBehaviors = 96;

  // `commandLineFile`: the behaviour file named on the command line (empty: none).
  CMainDlg(MainDlgEnvironment environment, MainWindowParts parts, std::string commandLineFile);
  ~CMainDlg() override;
  CMainDlg(const CMainDlg&) = delete;
  CMainDlg& operator=(const CMainDlg&) = delete;

  // --- The window's life (the view calls these) ---
  // False after ending the dialog ("Can't get path.").
  bool OnInitDialog();
  // After the window has painted its skin: the first paint runs the start-up, once.
  void OnPaint();
  void OnTimer(int id);
  // The close button and the system's close command: Stop, the save question (Cancel keeps the
  // window open), then the end of the dialog.
  void OnClose();
  void OnDestroy();

  // --- Events the view forwards ---
  // A command: a button click, a menu or accelerator. Commands of components not built yet
  // have no handler and do nothing.
  void OnCommand(int id);
  // Focus notifications (kNmSetFocus, kNmKillFocus) of the focus buttons.
  void OnNotify(int id, int code);
  // A left-button press on the window outside the controls.
  void OnLButtonDown(int x, int y);
  // An arrow key for a control of this window; true when it was taken (consumed).
  bool OnArrowKey(int focusId, int key, bool pressed);
  // A picture button pressed or released with the mouse (the drive buttons drive).
  void DriveButtonDown(int id);
  void DriveButtonUp(int id);
  // The focus left the drive buttons; the window was deactivated (held directions end).
  void OnDriveFocusLost();
  void OnDeactivate();
  // The application became active or inactive (the behaviours' completion message may wait).
  void OnActivateApp(bool active);
  // A behaviour file handed over by another copy of the program: 1 when it was opened, 0 when
  // it was not taken (`dataKind` not 0, no path, the Open button disabled, the save question
  // answered Cancel, or no behaviour set to open it into).
  std::intptr_t OnCopyData(std::intptr_t dataKind, const std::string& path);

  // Lets a component handle a command of its control.
  void SetCommandHandler(int id, std::function<void()> handler);

  // --- Operations ---
  // Every registered setting from the settings file: the robot's, then this PC's; then the
  // pages put them to use (SettingsLoaded).
  bool LoadSettings();
  // Tells every page that its settings were loaded or received.
  void SettingsLoaded();
  // This PC's settings; then the robot's to the file, or with `toRemoteRobot` to the robot
  // over an established client connection ("connection is down" when there is none). True
  // when everything was written or sent.
  bool SaveSettings(bool toRemoteRobot);
  // Handles the GUI thread's queued messages, dropping keyboard and mouse input; for waits on
  // the GUI thread. The number of messages handled.
  std::size_t PumpMessages();
  // Starts the control thread (the first time) and the rest of vision.
  void StartVision(bool report);
  // After a completed training: both training keys (TrainingMonochromeConversion,
  // TrainingReduceSize) set to 1 and saved.
  void SaveTrainingSettings();
  // The window title: "Orvodesk - " and the file's name, or "[Untitled]".
  void SetTitleFileName(const std::optional<std::string>& fileName) override;

  // --- LogWindow ---
  void ShowLogLine(std::string_view line) override;
  void ClearLogWindow() override;
  void ShowLogError(std::string_view message) override;

  // --- What the view paints ---
  struct TabLabel {
    std::string text;
    bool used = false;  // drawn in the used colour: selected, or differs from a default
  };
  const std::string& Title() const { return m_title; }
  int RaisedTab() const;  // the tab position of the selected behaviour (0 when none)
  std::array<TabLabel, 8> TabLabels() const;
  double ShownBatteryLevel() const { return m_shownBatteryLevel; }
  bool ShownCharging() const { return m_bShownCharging; }
  // The indicators' display of the battery: stores the values and repaints the gauge and the
  // charge icon where they changed.
  void SetShownBattery(double level, bool charging);
  int FocusedButton() const { return m_focusedButton; }
  // The label rectangle of the focused focus button; empty when none is focused.
  Rect FocusedLabelRect() const;

  // --- Settings and paths ---
  CSettingsRegistry& RobotSettings() { return m_robotSettings; }
  CSettingsRegistry& LocalSettings() { return m_localSettings; }
  CameraDeviceMap& CameraDevices() { return m_cameraDeviceMap; }
  const std::string& ProgramFolder() const override { return m_programFolder; }
  const std::string& SettingsFile() const { return m_settingsFile; }
  const std::string& LibraryIndexFile() const { return m_libraryIndexFile; }
  // The robot's object library identity (RCServerGUID, this PC's own setting); the setter saves it.
  const std::string& RCServerGUID() const { return m_rcServerGuid; }
  void SetRCServerGUID(const std::string& guid);
  // The remote-control mode and the log switches, from their pages (their defaults, 0, 1 and
  // 1, while the pages are not built).
  int RCType() const override;
  bool EnableLogging() const;
  bool ShowLogWindow() const;
  bool SoundOn() const { return m_bSoundOn != 0; }
  bool RecognitionOn() const { return m_bRecognitionOn != 0; }
  // The toggles' flags (RecognitionPlaySound, RecognitionEnabled); with `save` the setting is
  // written to the settings file as well.
  void SetSoundOn(bool on, bool save);
  void SetRecognitionOn(bool on, bool save);
  // PreferredDistanceUnits, the distance unit the object dialogs start with (-1: none yet); with
  // `save` it is written to the settings file as well.
  int PreferredDistanceUnits() const { return m_preferredDistanceUnits; }
  void SetPreferredDistanceUnits(int unit, bool save);
  const std::string& LastBehaviorFileName() const override { return m_lastBehaviorFileName; }
  void SetLastBehaviorFileName(const std::string& path) override;
  void RedrawTabStrip() override;
  void FocusWindow() override;
  const LogList& LogLines() const { return m_logList; }
  bool IsDestroyed() const { return m_bDestroyed; }

 private:
  void RegisterSettings();
  bool ReadObjectLibrary(const std::string& settingsFileRead);
  void LayOutControls();
  void RunFirstPaintStartUp();
  // Applies the remote-control mode (the part's ConnectRemoteControl without retry).
  void ConnectRemoteControl();
  void OnPreviousPage();
  void OnNextPage();
  void InvalidateLabel(int focusButtonId);
  void StopThreads();

  // Surroundings and components.
  MainDlgEnvironment m_env;
  MainWindowParts m_parts;
  const std::string m_commandLineFile;
  std::map<int, std::function<void()>> m_commandHandlers;

  // Paths.
  std::string m_programFolder;  // with its trailing slash
  std::string m_settingsFile;
  std::string m_libraryIndexFile;

  // Skin: the title text and the indicators it draws.
  std::string m_title;

  // Settings: the robot's (sent to a controlling PC) and this PC's (never sent).
  CSettingsRegistry m_robotSettings;
  CSettingsRegistry m_localSettings;
  CameraDeviceMap m_cameraDeviceMap;

  // Toggles.
  int m_bSoundOn = 1;         // RecognitionPlaySound
  int m_bRecognitionOn = 1;   // RecognitionEnabled
  // The main window's own settings.
  std::string m_lastBehaviorFileName;  // LastBehaviorFileName
  int m_preferredDistanceUnits = -1;   // PreferredDistanceUnits
  int m_trainingMonochromeConversion = 1;
  int m_trainingReduceSize = 1;
  std::string m_rcServerGuid;  // RCServerGUID

  // The application log's list (control 1252).
  LogList m_logList;

  // Indicators and input.
  double m_shownBatteryLevel = 0.0;
  bool m_bShownCharging = false;
  int m_focusedButton = 0;

  // Control thread (started by the first StartVision).
  bool m_bControlThreadStarted = false;

  // Timer and start-up.
  std::thread::id m_guiThreadId;
  int m_timerTick = 0;  // 0 to 9
  bool m_bFirstPaint = false;
  bool m_bInitialised = false;
  bool m_bDestroyed = false;
};

}  // namespace orvo::app
