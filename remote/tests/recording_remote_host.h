/*
 * Keeps a text log, `calls`, of what the remote-control code asks of its host. Calls that act
 * append one line each, so a test can check both what was called and in which order. Plain queries
 * answer from the public fields, or with fixed values, and leave no line. A field only sets an
 * answer: no method here changes it. Nothing clears `calls`, so lines pile up over the object's
 * life.
 */
#pragma once
// The remote-control host of the tests of remote control alone: each call that acts is
// recorded as a short line; what it answers the test sets.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "remote/remote_control_host.h"
#include "remote/remote_file_packet.h"
#include "remote/remote_packet.h"

namespace orvo::remote::testing {

class RecordingRemoteHost final : public RemoteControlHost {
 public:
  std::vector<std::string> calls;
  int runState = 0;
  bool sound = true;
  bool recognition = true;
  bool still = false;
  bool armable = true;
  std::uint32_t libraryCount = 3;
  bool settingsApply = true;  // a received setting can be applied

  int RunState() const override { return runState; }
  void StopBehaviors() override { calls.push_back("Stop"); }
  void ReceiveBehaviors(const RemoteFileHeader& file) override {
    // The bytes are copied as characters, so no terminator is needed; empty contents leave
    // "Behaviors " with its trailing space.
    calls.push_back("Behaviors " + std::string(file.contents.begin(), file.contents.end()));
  }
  void SelectBehavior(int slot) override { calls.push_back("Select " + std::to_string(slot)); }
  void TryBehavior() override { calls.push_back("TryIt"); }
  bool ArmBehaviors() override {
    // Logged before the answer is given, so a refused arming leaves its line too.
    calls.push_back("Arm");
    return armable;
  }
  void RunBehaviors() override { calls.push_back("Run"); }
  bool SoundEnabled() const override { return sound; }
  bool RecognitionEnabled() const override { return recognition; }
  // `sound` keeps its value, so SoundEnabled() does not follow this call. std::to_string takes the
  // bool as an int: true gives "Sound 1".
  void SetSoundEnabled(bool on) override { calls.push_back("Sound " + std::to_string(on)); }
  void SetRecognitionEnabled(bool on) override { calls.push_back("Recognition " + std::to_string(on)); }
  void SetServerConnection(app::PacketSink*) override {}
  void SetClientConnection(app::PacketSink*) override {}
  void OnMotionStatus(int status) override { calls.push_back("Status " + std::to_string(status)); }

  void Drive(std::uint32_t bits) override { calls.push_back("Drive " + std::to_string(bits)); }
  void OnSpeechRecognized(const std::string& text) override { calls.push_back("Speech " + text); }
  void ForceIndicators() override { calls.push_back("ForceIndicators"); }
  std::pair<std::uint32_t, std::uint32_t> VisionViewSize() const override { return {320, 240}; }
  // Sends one packet per pair, in the order written, and leaves no line in `calls`; a test sees
  // the result at the sink.
  void SendRobotSettings(app::PacketSink& connection) override {
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"CameraName", "cam"}, {"EmailPassword", "hunter2"}}) {
      // Key and value travel in one packet, each encoded on its own. The NUL that ends the key
      // separates them: "CameraName" takes 11 bytes and "cam" 4, so 15 in all.
      auto data = EncodeText(key);
      const auto text = EncodeText(value);
      data.insert(data.end(), text.begin(), text.end());
      connection.SendPacket(app::RP_SETTING, data);
    }
  }
  bool ReceiveRobotSetting(const app::PacketView& packet) override {
    // Logged even when `settingsApply` is false and the setting is reported as not applied.
    calls.push_back("Setting " + DecodeText(packet.data));
    return settingsApply;
  }
  void SaveRobotSettings() override { calls.push_back("SaveSettings"); }
  std::vector<std::string> CameraNames() override { return {"Synthetic camera"}; }
  std::vector<std::string> VoiceNames() override { return {"System default", "en"}; }
  std::vector<std::string> CompressorLines() override { return {}; }
  void SetSettingsBeingEdited(bool editing) override { calls.push_back("Editing " + std::to_string(editing)); }
  void RestartSound() override { calls.push_back("RestartSound"); }
  void RestartCameras() override { calls.push_back("RestartCameras"); }
  std::uint32_t LibraryCount() const override { return libraryCount; }
  // Answers any index with the same 16 bytes, even one at or above `libraryCount`, and never
  // writes the string parameter.
  std::optional<std::vector<std::uint8_t>> ObjectFeatures(std::uint32_t index, std::string&) override {
    calls.push_back("Features " + std::to_string(index));
    return std::vector<std::uint8_t>(16, 1);
  }
  void Play(const std::string& file, const std::string& phrase) override { calls.push_back("Play " + file + "|" + phrase); }

  void ShowRemoteCameraView(const app::PacketView& packet) override {
    calls.push_back("View " + std::to_string(packet.type));
  }
  void InvalidateView(int camera) override { calls.push_back("Invalidate " + std::to_string(camera)); }
  bool ShowingStill() const override { return still; }
  // Does not reset `still`; a test that needs ShowingStill() to change sets the field itself.
  void ClearStillImage() override {}
  void ShowRemoteDetections(const app::PacketView& packet) override {
    // Counts whole blocks of 48 bytes: 96 bytes give 2, and 100 also give 2 because the division
    // drops the rest.
    calls.push_back("Detections " + std::to_string(packet.data.size() / 48));
  }
  void ShowRobotPosition(double x, double y) override {
    // The casts cut toward zero, so 12.9 and -3.7 are logged as "Position 12,-3".
    calls.push_back("Position " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  void ShowBatteryStatus(double level, bool charging) override {
    // The level is a fraction shown in percent: 0.5 while charging gives "Battery 50 1". The cast
    // cuts rather than rounds, so 0.29, whose product falls just below 29, is logged as 28.
    calls.push_back("Battery " + std::to_string(int(level * 100)) + " " + std::to_string(charging));
  }
  void EndRemoteTryIt() override { calls.push_back("TryItDone"); }
  void ShowBehaviorsCompleted() override { calls.push_back("Completed"); }
  void SetRemoteViewSize(std::uint32_t w, std::uint32_t h) override {
    calls.push_back("ViewSize " + std::to_string(w) + "x" + std::to_string(h));
  }
  // These empty overrides leave no line, so a test cannot tell from `calls` whether they ran.
  void CloseLocalCameras() override {}
  void UpdateObjectButtons() override {}
  void UpdateActionControls() override {}
};

}  // namespace orvo::remote::testing
