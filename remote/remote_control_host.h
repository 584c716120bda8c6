#pragma once
// What remote control asks of the rest of the program, one narrow call per action of the two
// packet dispatchers and the connection handlers. The robot runs everything through its own
// code paths (the same ones as its buttons); a controlling PC shows what the robot reports.
// Every operation is the program's to carry out: none has a default. GUI thread only.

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
  virtual int RunState() const = 0;
  virtual void StopBehaviors() = 0;
  // Takes over a received behaviour file (the set is replaced, or kept when the user cancels).
  virtual void ReceiveBehaviors(const RemoteFileHeader& file) = 0;
  virtual void SelectBehavior(int slot) = 0;
  virtual void TryBehavior() = 0;
  // Arms the behaviours that can run; false when none can.
  virtual bool ArmBehaviors() = 0;
  virtual void RunBehaviors() = 0;
  virtual bool SoundEnabled() const = 0;
  virtual bool RecognitionEnabled() const = 0;
  virtual void SetSoundEnabled(bool on) = 0;
  virtual void SetRecognitionEnabled(bool on) = 0;
  // The indicators' connections: the server's while a controller is logged in, the client's
  // while this PC controls a robot (null otherwise).
  virtual void SetServerConnection(app::PacketSink* connection) = 0;
  virtual void SetClientConnection(app::PacketSink* connection) = 0;
  // The motion status of a finished motion (a robot's RP_ROBOT_STATUS on a controlling PC).
  virtual void OnMotionStatus(int status) = 0;

  // --- Robot ---
  virtual void Drive(std::uint32_t directionBits) = 0;
  virtual void OnSpeechRecognized(const std::string& text) = 0;
  // A controller logged in: position and battery go out at the next refresh even unchanged.
  virtual void ForceIndicators() = 0;
  // The vision view's size [pixels].
  virtual std::pair<std::uint32_t, std::uint32_t> VisionViewSize() const = 0;
  // The settings service: every robot setting as RP_SETTING, the names the robot offers.
  virtual void SendRobotSettings(app::PacketSink& connection) = 0;
  virtual bool ReceiveRobotSetting(const app::PacketView& packet) = 0;
  virtual void SaveRobotSettings() = 0;
  virtual std::vector<std::string> CameraNames() = 0;
  virtual std::vector<std::string> VoiceNames() = 0;
  virtual std::vector<std::string> CompressorLines() = 0;
  virtual void SetSettingsBeingEdited(bool editing) = 0;
  // The sound output is closed and opened again (its settings changed).
  virtual void RestartSound() = 0;
  // The cameras are closed and vision started again with their settings.
  virtual void RestartCameras() = 0;
  // The object library's size, and the feature lines of the object at `index` (0 = newest)
  // as RP_FEATURES data; nullopt with `error` set when they cannot be computed.
  virtual std::uint32_t LibraryCount() const = 0;
  virtual std::optional<std::vector<std::uint8_t>> ObjectFeatures(std::uint32_t index, std::string& error) = 0;
  // Plays a local sound file and/or speaks a phrase with the robot's voice.
  virtual void Play(const std::string& soundFile, const std::string& phrase) = 0;

  // --- Controlling PC ---
  // A view packet from the robot (RP_VIEW_RAW ... RP_OBSTACLE_VIEW_JPEG).
  virtual void ShowRemoteCameraView(const app::PacketView& packet) = 0;
  // No more views of the camera: its view is redrawn without a picture.
  virtual void InvalidateView(int camera) = 0;
  // An image from the robot is shown over the vision view: live views are not drawn.
  virtual bool ShowingStill() const = 0;
  virtual void ClearStillImage() = 0;
  virtual void ShowRemoteDetections(const app::PacketView& packet) = 0;
  virtual void ShowRobotPosition(double x, double y) = 0;
  virtual void ShowBatteryStatus(double level, bool charging) = 0;
  // Try It on the robot ended: speech recognition stops, the run state is 0, the behaviour
  // controls follow.
  virtual void EndRemoteTryIt() = 0;
  virtual void ShowBehaviorsCompleted() = 0;
  virtual void SetRemoteViewSize(std::uint32_t width, std::uint32_t height) = 0;
  virtual void CloseLocalCameras() = 0;
  virtual void UpdateObjectButtons() = 0;
  virtual void UpdateActionControls() = 0;
};

}  // namespace orvo::remote
