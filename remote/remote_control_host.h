#pragma once
// What remote control asks of the rest of the program, one narrow call per action of the two
// packet dispatchers and the connection handlers. The robot runs everything through its own
// code paths (the same ones as its buttons); a controlling PC shows what the robot reports.
// Every default does nothing: a part that is not there is skipped. GUI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/packet_sink.h"

namespace orvo::remote {

struct RemoteFileHeader;

class RemoteControlHost {
 public:
  virtual ~RemoteControlHost() = default;

  // --- Both sides ---
  // 0 stopped, 1 trying, 2 trying for a controller (controlling PC), 3 running.
  virtual int RunState() const { return 0; }
  virtual void StopBehaviors() {}
  // Takes over a received behaviour file (the set is replaced, or kept when the user cancels).
  virtual void ReceiveBehaviors(const RemoteFileHeader& file) { (void)file; }
  virtual void SelectBehavior(int slot) { (void)slot; }
  virtual void TryBehavior() {}
  // Arms the behaviours that can run; false when none can.
  virtual bool ArmBehaviors() { return false; }
  virtual void RunBehaviors() {}
  virtual bool SoundEnabled() const { return false; }
  virtual bool RecognitionEnabled() const { return false; }
  virtual void SetSoundEnabled(bool on) { (void)on; }
  virtual void SetRecognitionEnabled(bool on) { (void)on; }
  // The indicators' connections: the server's while a controller is logged in, the client's
  // while this PC controls a robot (null otherwise).
  virtual void SetServerConnection(app::PacketSink* connection) { (void)connection; }
  virtual void SetClientConnection(app::PacketSink* connection) { (void)connection; }
  // The motion status of a finished motion (a robot's RP_ROBOT_STATUS on a controlling PC).
  virtual void OnMotionStatus(int status) { (void)status; }

  // --- Robot ---
  virtual void Drive(std::uint32_t directionBits) { (void)directionBits; }
  virtual void OnSpeechRecognized(const std::string& text) { (void)text; }
  // A controller logged in: position and battery go out at the next refresh even unchanged.
  virtual void ForceIndicators() {}
  // The vision view's size [pixels].
  virtual std::pair<std::uint32_t, std::uint32_t> VisionViewSize() const { return {0, 0}; }
  // The settings service: every robot setting as RP_SETTING, the names the robot offers.
  virtual void SendRobotSettings(app::PacketSink& connection) { (void)connection; }
  virtual bool ReceiveRobotSetting(const app::PacketView& packet) { (void)packet; return false; }
  virtual void SaveRobotSettings() {}
  virtual std::vector<std::string> CameraNames() { return {}; }
  virtual std::vector<std::string> VoiceNames() { return {}; }
  virtual std::vector<std::string> CompressorLines() { return {}; }
  virtual void SetSettingsBeingEdited(bool editing) { (void)editing; }
  virtual void RestartSound() {}
  virtual void RestartCameras() {}
  // The object library's size, and the feature lines of the object at `index` (0 = newest)
  // as RP_FEATURES data; nullopt with `error` set when they cannot be computed.
  virtual std::uint32_t LibraryCount() const { return 0; }
  virtual std::optional<std::vector<std::uint8_t>> ObjectFeatures(std::uint32_t index, std::string& error) {
    (void)index;
    error.clear();
    return std::nullopt;
  }
  // Plays a local sound file and/or speaks a phrase with the robot's voice.
  virtual void Play(const std::string& soundFile, const std::string& phrase) { (void)soundFile, (void)phrase; }
  // The text interface's state is reset (which stops motion and behaviours).
  virtual void ResetAPIState() {}

  // --- Controlling PC ---
  // A view packet from the robot (RP_VIEW_RAW ... RP_OBSTACLE_VIEW_JPEG).
  virtual void ShowRemoteCameraView(const app::PacketView& packet) { (void)packet; }
  // No more views of the camera: its view is redrawn without a picture.
  virtual void InvalidateView(int camera) { (void)camera; }
  // An image from the robot is shown over the vision view: live views are not drawn.
  virtual bool ShowingStill() const { return false; }
  virtual void ClearStillImage() {}
  virtual void ShowRemoteDetections(const app::PacketView& packet) { (void)packet; }
  virtual void ShowRobotPosition(double x, double y) { (void)x, (void)y; }
  virtual void ShowBatteryStatus(double level, bool charging) { (void)level, (void)charging; }
  // Try It on the robot ended: speech recognition stops, the run state is 0, the behaviour
  // controls follow.
  virtual void EndRemoteTryIt() {}
  virtual void ShowBehaviorsCompleted() {}
  virtual void SetRemoteViewSize(std::uint32_t width, std::uint32_t height) { (void)width, (void)height; }
  virtual void CloseLocalCameras() {}
  virtual void UpdateObjectButtons() {}
  virtual void UpdateActionControls() {}
};

}  // namespace orvo::remote
