/*
 * Keeps the main window's position, battery, sound and recognition displays up to date, opens help
 * pages and turns arrow keys and drive buttons into drive commands. The same code serves both ends
 * of a remote link: with m_client set, commands go to the peer and the local robot is not read,
 * while with m_server set, new values are also sent to the controlling PC. Key and button state
 * live in two masks that are joined for each command; OnMotionStatus uses the same masks to decide
 * whether a robot's status belongs to the user here or to that PC.
 */
#include "behaviors/indicators/indicator_part.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/dialog/control_host.h"
#include "app/dialog/prompts.h"
#include "app/indicators/help_topics.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_dlg.h"
#include "app/remote_packet_types.h"
#include "platform/number_text.h"
#include "behaviors/motion_action.h"
#include "platform/gui_dispatcher.h"
#include "platform/little_endian.h"
#include "robot/robot.h"
#include "robot/robot_status_text.h"

namespace orvo::app {
namespace {

// The direction bit of a drive button; 0 for any other control.
unsigned ButtonBit(int id) {
  switch (id) {
    case ids::kDriveRight: return behaviors::DRIVE_TURN_RIGHT;
    case ids::kDriveLeft: return behaviors::DRIVE_TURN_LEFT;
    case ids::kDriveForward: return behaviors::DRIVE_FORWARD;
    case ids::kDriveBackward: return behaviors::DRIVE_BACKWARD;
    default: return 0;
  }
}

// Gives the same bits as ButtonBit, so a held key and a held button can be joined with |: Up
// together with the Forward button is still one forward bit.
unsigned KeyBit(int key) {
  switch (key) {
    case kKeyRight: return behaviors::DRIVE_TURN_RIGHT;
    case kKeyLeft: return behaviors::DRIVE_TURN_LEFT;
    case kKeyUp: return behaviors::DRIVE_FORWARD;
    case kKeyDown: return behaviors::DRIVE_BACKWARD;
    default: return 0;
  }
}

// In the C locale, as every number of the window.
std::string PositionText(double value) { return platform::FormatC(64, "%3.1f", value); }

}  // namespace

CIndicatorPart::CIndicatorPart(IndicatorEnvironment environment, IndicatorServices services)
    : m_env(std::move(environment)), m_services(std::move(services)) {
  m_env.dispatcher.SetHandler(platform::MessageKind::WM_MOTION_STATUS,
                              [this](platform::GuiMessage& message) {
                                OnMotionStatus(static_cast<int>(message.wParam));
                                return std::intptr_t{0};
                              });
}

// The handlers capture `this`, so the dispatcher and the window must let go of them before the
// object is gone.
CIndicatorPart::~CIndicatorPart() {
  m_env.dispatcher.SetHandler(platform::MessageKind::WM_MOTION_STATUS, {});
  AttachWindow(nullptr);
}

// The old window's handlers are cleared before the new one is taken, so a window no longer
// attached cannot call back here. Null just detaches, which is how the destructor uses it.
void CIndicatorPart::AttachWindow(CMainDlg* window) {
  if (m_window != nullptr) {
    m_window->SetCommandHandler(ids::kSoundToggle, {});
    m_window->SetCommandHandler(ids::kRecognitionToggle, {});
    m_window->SetCommandHandler(ids::kHelp, {});
  }
  m_window = window;
  if (m_window == nullptr) return;
  m_window->SetCommandHandler(ids::kSoundToggle, [this] { OnSoundToggle(); });
  m_window->SetCommandHandler(ids::kRecognitionToggle, [this] { OnRecognitionToggle(); });
  m_window->SetCommandHandler(ids::kHelp, [this] { ShowHelp(0); });
}

void CIndicatorPart::ForceIndicators() {
  m_bForcePosition = true;
  m_bForceBattery = true;
}

// --- Indicators ------------------------------------------------------------------------------

void CIndicatorPart::UpdateRobotPosition() {
  if (m_client != nullptr || m_services.robot == nullptr) return;
  double x = 0.0;
  double y = 0.0;
  double heading = 0.0;
  m_services.robot->GetPose(&x, &y, &heading);
  ShowRobotPosition(x, y);
}

void CIndicatorPart::ShowRobotPosition(double x, double y) {
  // The request is used up by this call even when no server is there to send to. A forced update
  // sends the packet again but does not rewrite unchanged text.
  const bool forced = m_bForcePosition;
  m_bForcePosition = false;
  bool changed = false;
  // The comparison is on the values: a change too small for the text is still sent.
  if (x != m_shownX) {
    // 12.31 followed by 12.34 writes "12.3" both times, yet the controlling PC receives both
    // values.
    m_env.controls.SetText(ids::kPositionX, PositionText(x));
    m_shownX = x;
    changed = true;
  }
  if (y != m_shownY) {
    m_env.controls.SetText(ids::kPositionY, PositionText(y));
    m_shownY = y;
    changed = true;
  }
  if ((changed || forced) && m_server != nullptr) {
    std::vector<std::uint8_t> data;
    platform::AppendLeDouble(data, m_shownX);
    platform::AppendLeDouble(data, m_shownY);
    m_server->SendPacket(RP_POSITION, data);
  }
}

void CIndicatorPart::UpdateBatteryStatus() {
  if (m_client != nullptr) return;
  double level = 0.0;
  bool charging = false;
  if (m_services.robot == nullptr || !m_services.robot->GetBattery(&level, &charging)) {
    level = 0.0;  // unknown: the gauge shows empty
    charging = false;
  }
  ShowBatteryStatus(level, charging);
}

// Infinity becomes 0, not 1, because the finite test comes first; 1.3 becomes 1. Removing NaN also
// keeps the comparison below useful, as NaN differs from itself and would count as a change at
// each call.
void CIndicatorPart::ShowBatteryStatus(double level, bool charging) {
  // A peer's level is drawn as a fraction of the gauge: keep it inside it.
  if (!std::isfinite(level) || level < 0.0) level = 0.0;
  if (level > 1.0) level = 1.0;
  // Without a window there is no shown level to compare with. Nothing is sent, and a forced update
  // stays pending until a window is attached.
  if (m_window == nullptr) return;
  const bool changed =
      level != m_window->ShownBatteryLevel() || charging != m_window->ShownCharging();
  if (!changed && !m_bForceBattery) return;
  m_window->SetShownBattery(level, charging);
  m_bForceBattery = false;
  if (m_server != nullptr) {
    std::vector<std::uint8_t> data;
    platform::AppendLeDouble(data, level);
    platform::AppendLe32(data, charging ? 1u : 0u);
    platform::AppendLe32(data, 0u);  // reserved
    m_server->SendPacket(RP_BATTERY, data);
  }
}

// --- Toggles ---------------------------------------------------------------------------------

void CIndicatorPart::SendToPeer(std::uint32_t type, std::uint32_t value) {
  std::vector<std::uint8_t> data;
  platform::AppendLe32(data, value);
  // The client link has precedence, so a value goes to one peer at most; with neither link it is
  // dropped.
  if (m_client != nullptr) {
    m_client->SendPacket(type, data);
  } else if (m_server != nullptr) {
    m_server->SendPacket(type, data);
  }
}

// The user's path: it flips the state, applies it and tells the peer. SetSoundEnabled sends
// nothing itself, so a state received from a peer can be applied through it without being echoed.
void CIndicatorPart::OnSoundToggle() {
  if (m_window == nullptr) return;
  const bool on = !m_window->SoundOn();
  SetSoundEnabled(on);
  m_window->SetSoundOn(on, true);
  SendToPeer(RP_SOUND_STATE, on ? 1u : 0u);
}

void CIndicatorPart::SetSoundEnabled(bool on) {
  if (m_window != nullptr) m_window->SetSoundOn(on, false);
  m_env.controls.SetCheck(ids::kSoundToggle, !on);  // shown pressed when off
  m_env.controls.Redraw(ids::kSoundToggle);
  if (m_services.sound != nullptr) {
    if (on) {
      m_services.sound->OpenOutput();
    } else {
      m_services.sound->CloseOutput();
    }
  }
}

void CIndicatorPart::OnRecognitionToggle() {
  if (m_window == nullptr) return;
  const bool on = !m_window->RecognitionOn();
  SetRecognitionEnabled(on);
  m_window->SetRecognitionOn(on, true);
  SendToPeer(RP_RECOGNITION_STATE, on ? 1u : 0u);
}

void CIndicatorPart::SetRecognitionEnabled(bool on) {
  m_env.controls.SetCheck(ids::kRecognitionToggle, !on);
  m_env.controls.Redraw(ids::kRecognitionToggle);
  if (m_window != nullptr) m_window->SetRecognitionOn(on, false);
  if (m_services.trainUntrainedObjects) m_services.trainUntrainedObjects();
}

// Asks for training just when recognition is needed while switched off. A missing window counts as
// switched off.
void CIndicatorPart::SetRecognitionRequired(bool needed) {
  m_bRecognitionRequired = needed;
  const bool on = m_window != nullptr && m_window->RecognitionOn();
  if (needed && !on && m_services.trainUntrainedObjects) m_services.trainUntrainedObjects();
}

// --- Help ------------------------------------------------------------------------------------

void CIndicatorPart::ShowHelp(int topic) { ShowHelpPage(HelpPageName(topic)); }

void CIndicatorPart::WinHelp(std::uint32_t data, unsigned command) { ShowHelpPage(HelpPageOf(data, command)); }

// The page, or the default page when it cannot be shown.
void CIndicatorPart::ShowHelpPage(const std::string& name) {
  const std::string page = m_env.helpFolder + "/" + name;
  if (m_env.help.ShowPage(page)) return;
  const std::string fallback = m_env.helpFolder + "/" + HelpPageName(0);
  // The default page is not tried a second time when it was the one asked for. If the fallback
  // fails too, the message names the requested page.
  if (name != HelpPageName(0) && m_env.help.ShowPage(fallback)) return;
  m_env.prompts.MessageBox(
      {"Can't find file " + page + ".", PromptIcon::Exclamation, PromptButtons::Ok});
}

// --- Manual drive ----------------------------------------------------------------------------

bool CIndicatorPart::OnArrowKey(int focusId, int key, bool pressed) {
  // True tells the caller that the key was used for driving. That takes an arrow key, the focus on
  // a drive button and an enabled Forward button, which stands for all four.
  const unsigned bit = KeyBit(key);
  if (bit == 0 || ButtonBit(focusId) == 0 || !m_env.controls.IsEnabled(ids::kDriveForward)) {
    return false;
  }
  const unsigned before = m_keyMask;
  m_keyMask = pressed ? (m_keyMask | bit) : (m_keyMask & ~bit);
  // A held key that repeats leaves the mask as it was, so it does not send the same command again.
  if (m_keyMask != before) SendDriveCommand();
  return true;
}

// An id that is no drive button gives bit 0, which changes nothing and sends nothing.
void CIndicatorPart::DriveButtonDown(int buttonId) {
  const unsigned before = m_buttonMask;
  m_buttonMask |= ButtonBit(buttonId);
  if (m_buttonMask != before) SendDriveCommand();
}

void CIndicatorPart::DriveButtonUp(int buttonId) {
  const unsigned before = m_buttonMask;
  m_buttonMask &= ~ButtonBit(buttonId);
  if (m_buttonMask != before) SendDriveCommand();
}

// Just the keys are released, because their key-up will go to another control. A button held with
// the mouse keeps its bit.
void CIndicatorPart::DriveFocusLost() {
  if (m_keyMask == 0) return;
  m_keyMask = 0;
  SendDriveCommand();
}

// Neither key-up nor button-up can be counted on once the window is inactive, so both masks are
// cleared and one command with mask 0 stops the manual drive.
void CIndicatorPart::WindowDeactivated() {
  if (m_keyMask == 0 && m_buttonMask == 0) return;
  m_keyMask = 0;
  m_buttonMask = 0;
  SendDriveCommand();
}

// Mask 0 is sent like any other; it is how releasing the last key or button reaches the robot.
// Releasing Left while the Forward button is held sends forward alone.
void CIndicatorPart::SendDriveCommand() {
  const unsigned mask = m_keyMask | m_buttonMask;
  if (m_client != nullptr) {
    std::vector<std::uint8_t> data;
    platform::AppendLe32(data, mask);
    m_client->SendPacket(RP_DRIVE, data);
  } else if (m_services.motion != nullptr) {
    m_services.motion->Drive(mask);
  }
}

// A preempted motion is reported to nobody. While a key or button is held here, other results
// concern the local user: success stays silent, and a status without a text shows nothing.
void CIndicatorPart::OnMotionStatus(int status) {
  if (status == robot::RS_PREEMPTED) return;
  // Nobody drives by hand here: the status is a robot's, for its controlling PC.
  if (m_keyMask == 0 && m_buttonMask == 0) {
    // Success is passed on too, since the return below comes before the test that drops it for the
    // local user.
    if (m_server != nullptr) {
      std::vector<std::uint8_t> data;
      platform::AppendLe32(data, static_cast<std::uint32_t>(status));
      m_server->SendPacket(RP_ROBOT_STATUS, data);
    }
    return;
  }
  if (status == robot::RS_SUCCESS) return;
  const char* text = robot::RobotStatusText(status);
  if (text == nullptr) return;
  m_env.prompts.MessageBox({text, PromptIcon::Exclamation, PromptButtons::Ok});
}

}  // namespace orvo::app
