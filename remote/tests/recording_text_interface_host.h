/*
 * Sorts what the commands ask for by kind: short lines in `calls`, whole records in `motions` and
 * `sounds`. Order is therefore kept within each list but not between them. `digitalOut` and
 * `recognitionRequired` hold just the last value written. Answers come from fields a test sets
 * beforehand, apart from the fixed pose and the one playable file name.
 */
#pragma once
// The text interface's host of the tests of the text interface alone: what the commands ask of
// the program is recorded; what the robot answers the test sets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "behaviors/behavior.h"
#include "remote/api_interface.h"

namespace orvo::remote::testing {

class RecordingTextInterfaceHost final : public TextInterfaceHost {
 public:
  std::vector<std::string> calls;
  std::vector<behaviors::CBehavior> motions;
  std::vector<behaviors::CBehavior> sounds;
  std::vector<std::string> objects;  // newest first
  int motionStatus = 8;
  std::map<int, std::uint16_t> analog;  // input number -> value; missing: the read fails
  std::uint16_t digitalIn = 0x1a2b;
  std::uint16_t digitalOut = 0;
  bool recognitionRequired = false;
  std::string speechError;  // empty: speech recognition starts
  int analogReads = 0;

  void StopMotionAndBehaviors() override { calls.push_back("stop"); }
  int StartMotion(const behaviors::CBehavior& record) override {
    // The record is kept whatever `motionStatus` says, so a start that reports failure is still
    // listed.
    motions.push_back(record);
    return motionStatus;
  }
  void PlaySound(const behaviors::CBehavior& record) override { sounds.push_back(record); }
  void UpdateColorTargets(const behaviors::CBehavior&) override {}
  void SetRecognitionRequired(bool required) override { recognitionRequired = required; }
  std::vector<std::string> ObjectNames() const override { return objects; }
  bool ReadAnalogInput(int board, int channel, std::uint16_t& value) override {
    // Counted before the lookup, so failed reads count too.
    ++analogReads;
    // Each board takes eight keys: board 1, channel 2 is key 10. Using find keeps a missing input
    // missing; operator[] would insert a zero and make the next read succeed.
    const auto found = analog.find(board * 8 + channel);
    if (found == analog.end()) return false;
    value = found->second;
    return true;
  }
  bool ReadDigitalInputs(std::uint16_t& bits) override {
    bits = digitalIn;
    return true;
  }
  bool WriteDigitalOutputs(std::uint16_t bits) override {
    digitalOut = bits;
    return true;
  }
  void RobotPose(double& x, double& y, double& heading) override {
    x = 12.34;
    y = -5.0;
    // The heading is pi/2, a quarter turn in radians.
    heading = 1.5707963267948966;
  }
  std::string StartSpeechRecognition(bool dictation, bool levels) override {
    // Both flags give "listen speech levels", neither gives "listen". The line is added even when
    // `speechError` makes the start fail.
    calls.push_back(std::string("listen") + (dictation ? " speech" : "") + (levels ? " levels" : ""));
    return speechError;
  }
  void StopSpeechRecognition() override { calls.push_back("stop listening"); }
  void ForgetReportedSoundLevel() override { calls.push_back("forget level"); }
  // The match is exact, including case: "Chime.wav" is not playable.
  bool PlayableFile(const std::string& name) const override { return name == "chime.wav"; }
};

}  // namespace orvo::remote::testing
