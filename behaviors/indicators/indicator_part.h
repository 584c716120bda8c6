#pragma once
// The small live parts of the main window: the robot's position and battery indicators
// (refreshed by the timer and relayed to a logged-in controlling PC), the sound and
// recognition toggles, the help, and the manual drive by the four drive buttons and the arrow
// keys. On a PC that controls a remote robot the indicators show the robot's received values
// and the drive goes to the robot as packets.
//
// Remote control attaches its connections here: the server connection while a controlling PC
// is logged in to this robot, the client connection while this PC controls a robot (both null
// otherwise). GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "app/indicators/help_viewer.h"
#include "app/main_window/main_window_parts.h"
#include "app/packet_sink.h"

namespace orvo::robot {
class CRobot;
}
namespace orvo::behaviors {
class CMotionAction;
}
namespace orvo::platform {
class GuiDispatcher;
}

namespace orvo::app {

class CMainDlg;
class ControlHost;
class Prompts;

struct IndicatorEnvironment {
  ControlHost& controls;
  Prompts& prompts;
  platform::GuiDispatcher& dispatcher;  // WM_MOTION_STATUS is handled here
  HelpViewer& help;
  std::string helpFolder;  // the folder of the help pages
};

struct IndicatorServices {
  robot::CRobot* robot = nullptr;              // null: no robot on this PC
  behaviors::CMotionAction* motion = nullptr;  // null: no manual drive on this PC
  SoundPart* sound = nullptr;                  // null: no sound output yet
  // Trains the library's untrained objects; empty: nothing to train.
  std::function<void()> trainUntrainedObjects;
};

class CIndicatorPart final : public IndicatorPart {
 public:
  CIndicatorPart(IndicatorEnvironment environment, IndicatorServices services);
  ~CIndicatorPart() override;
  CIndicatorPart(const CIndicatorPart&) = delete;
  CIndicatorPart& operator=(const CIndicatorPart&) = delete;

  // The main window whose toggles and battery display this part drives; registers the
  // commands of the two toggles and the Help button. Null detaches.
  void AttachWindow(CMainDlg* window);
  void SetServerConnection(PacketSink* connection) { m_server = connection; }
  void SetClientConnection(PacketSink* connection) { m_client = connection; }
  // A controlling PC logged in: the next refreshes send position and battery even unchanged.
  void ForceIndicators();

  // --- IndicatorPart ---
  void UpdateRobotPosition() override;
  void UpdateBatteryStatus() override;
  bool OnArrowKey(int focusId, int key, bool pressed) override;
  void DriveButtonDown(int buttonId) override;
  void DriveButtonUp(int buttonId) override;
  void DriveFocusLost() override;
  void WindowDeactivated() override;

  // --- Indicators ---
  void ShowRobotPosition(double x, double y);
  // `level` is clamped to 0..1 (a value that is not finite counts as 0).
  void ShowBatteryStatus(double level, bool charging);

  // --- Toggles ---
  void OnSoundToggle();
  void SetSoundEnabled(bool on);
  void OnRecognitionToggle();
  void SetRecognitionEnabled(bool on);
  void SetRecognitionRequired(bool needed);
  bool RecognitionRequired() const { return m_bRecognitionRequired; }

  // --- Help ---
  void ShowHelp(int topic);
  void WinHelp(std::uint32_t data, unsigned command);

  // --- Manual drive ---
  void SendDriveCommand();
  unsigned KeyMask() const { return m_keyMask; }
  unsigned ButtonMask() const { return m_buttonMask; }
  // A motion ended (WM_MOTION_STATUS, or a robot's RP_ROBOT_STATUS on a controlling PC).
  void OnMotionStatus(int status);

 private:
  void ShowHelpPage(const std::string& name);
  void SendToPeer(std::uint32_t type, std::uint32_t value);

  IndicatorEnvironment m_env;
  IndicatorServices m_services;
  CMainDlg* m_window = nullptr;
  PacketSink* m_server = nullptr;
  PacketSink* m_client = nullptr;

  double m_shownX = 0.0;  // [cm]
  double m_shownY = 0.0;
  bool m_bForcePosition = false;
  bool m_bForceBattery = false;
  bool m_bRecognitionRequired = false;
  unsigned m_keyMask = 0;
  unsigned m_buttonMask = 0;
};

}  // namespace orvo::app
