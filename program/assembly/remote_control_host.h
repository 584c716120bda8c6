#pragma once
// Remote control's view of this program's components: each call of the two packet dispatchers
// and of the connection handlers carried out by the run engine, the behaviour set, the
// indicators, live vision and the main window. Built by the assembly. GUI thread only.

#include <optional>
#include <string>

#include "program/assembly/camera_feeds.h"
#include "app/camera/camera_view.h"
#include "app/camera/camera_view_payload.h"
#include "app/main_window/main_dlg.h"
#include "app/recognition/live_vision.h"
#include "behaviors/indicators/indicator_part.h"
#include "app/camera/camera_pages.h"
#include "behaviors/behavior_set.h"
#include "behaviors/motion_action.h"
#include "behaviors/run_engine.h"
#include "remote/remote_control_host.h"

namespace orvo::app {

struct RemoteControlHostParts {
  behaviors::CBehaviorSet& behaviors;
  behaviors::CRunEngine& engine;
  CLiveVision& vision;
  CMainDlg& mainDlg;
  CCameraPrefsPpg& cameraPage;
  const SightSettings& sight;
  Prompts& prompts;
  ControlHost& controls;
  DialogFrame& frame;
  std::string programFolder;                 // with its trailing slash
  CIndicatorPart* indicators = nullptr;      // null: no indicators
  behaviors::CMotionAction* motion = nullptr;  // null: no robot on this PC
  CameraViewSink* cameraViews = nullptr;     // null: views are not shown
};

class CRemoteControlHost final : public remote::RemoteControlHost {
 public:
  explicit CRemoteControlHost(RemoteControlHostParts parts) : m_parts(std::move(parts)) {}

  int RunState() const override { return m_parts.behaviors.RunState(); }
  void StopBehaviors() override;
  void ReceiveBehaviors(const remote::RemoteFileHeader& file) override;
  void SelectBehavior(int slot) override { m_parts.behaviors.SelectBehavior(slot); }
  void TryBehavior() override { m_parts.engine.TryBehavior(); }
  bool ArmBehaviors() override { return m_parts.engine.ArmBehaviors(); }
  void RunBehaviors() override { m_parts.engine.RunBehaviors(); }
  bool SoundEnabled() const override { return m_parts.mainDlg.SoundOn(); }
  bool RecognitionEnabled() const override { return m_parts.mainDlg.RecognitionOn(); }
  void SetSoundEnabled(bool on) override;
  void SetRecognitionEnabled(bool on) override;
  void SetServerConnection(PacketSink* connection) override;
  void SetClientConnection(PacketSink* connection) override;
  void OnMotionStatus(int status) override;

  void Drive(std::uint32_t directionBits) override;
  void ForceIndicators() override;
  std::pair<std::uint32_t, std::uint32_t> VisionViewSize() const override;
  void SendRobotSettings(PacketSink& connection) override { m_parts.mainDlg.RobotSettings().Send(connection, nullptr); }
  // A robot holds a controller's values to the pages' ranges; a controlling PC shows the robot's.
  bool ReceiveRobotSetting(const PacketView& packet) override {
    return m_parts.mainDlg.RobotSettings().Receive(packet, m_parts.mainDlg.RCType() == app::kRCTypeRemoteClient
                                                               ? app::CSettingsRegistry::ReceivedValues::AsSent
                                                               : app::CSettingsRegistry::ReceivedValues::WithinRanges);
  }
  void SaveRobotSettings() override { m_parts.mainDlg.SaveSettings(false); }
  void RestartCameras() override;
  // The names and lines a controller retrieving this robot's settings gets.
  std::vector<std::string> CameraNames() override;
  std::vector<std::string> VoiceNames() override;
  std::vector<std::string> CompressorLines() override;
  std::uint32_t LibraryCount() const override { return static_cast<std::uint32_t>(m_parts.vision.Library().Count()); }

  void ShowRemoteCameraView(const PacketView& packet) override;
  void InvalidateView(int camera) override;
  // The detections are drawn over the robot's last vision view, scaled from the robot's frame
  // (its announced view size) to that picture.
  void ShowRemoteDetections(const PacketView& packet) override;
  void SetRemoteViewSize(std::uint32_t width, std::uint32_t height) override;
  void ShowRobotPosition(double x, double y) override;
  void ShowBatteryStatus(double level, bool charging) override;
  void EndRemoteTryIt() override;
  void ShowBehaviorsCompleted() override;
  void CloseLocalCameras() override;
  void UpdateObjectButtons() override { m_parts.behaviors.UpdateObjectButtons(); }
  void UpdateActionControls() override { m_parts.behaviors.UpdateActionControls(); }
  void SetSettingsBeingEdited(bool editing) override { m_bSettingsBeingEdited = editing; }
  // A controller asked for this robot's settings and has not sent them back or cancelled.
  bool SettingsBeingEdited() const { return m_bSettingsBeingEdited; }
  // The robot's object snapshot over the vision view: live views are not drawn until it is cleared.
  bool ShowingStill() const override { return m_bShowingStill; }
  void ShowStillImage(const CDib24Bitmap& image);
  void ClearStillImage() override;

 private:
  RemoteControlHostParts m_parts;
  // The robot's last vision view, redrawn with the overlay of its detections.
  CDib24Bitmap m_remoteVision;
  ViewSize m_remoteViewSize;  // the robot's vision frame; 0 x 0 until announced
  bool m_bSettingsBeingEdited = false;
  bool m_bShowingStill = false;
};

}  // namespace orvo::app
