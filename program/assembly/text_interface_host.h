#pragma once
// The text command interface's view of this program: motions through the motion action, sounds
// through the sound action, the robot's inputs, outputs and pose, the object library, speech
// recognition and the vision thread's targets. Built by the assembly. GUI thread only.

#include <string>

#include "program/assembly/sound_parts.h"
#include "behaviors/indicators/indicator_part.h"
#include "app/recognition/live_vision.h"
#include "behaviors/motion_action.h"
#include "behaviors/run_engine.h"
#include "behaviors/run_engine_seams.h"
#include "remote/api_interface.h"

namespace orvo::robot {
class CRobot;
}

namespace orvo::app {

struct TextInterfaceHostParts {
  behaviors::CRunEngine& engine;
  behaviors::RunEngineVision& frames;  // the vision view's size
  CLiveVision& vision;
  CSoundParts& sound;
  std::string programFolder;                   // with its trailing slash
  behaviors::CMotionAction* motion = nullptr;  // null: no robot on this PC
  robot::CRobot* robot = nullptr;
  CIndicatorPart* indicators = nullptr;
};

class CTextInterfaceHost final : public remote::TextInterfaceHost {
 public:
  explicit CTextInterfaceHost(TextInterfaceHostParts parts) : m_parts(std::move(parts)) {}

  void StopMotionAndBehaviors() override;
  int StartMotion(const behaviors::CBehavior& record) override;
  void PlaySound(const behaviors::CBehavior& record) override;
  void UpdateColorTargets(const behaviors::CBehavior& record) override { m_parts.engine.UpdateColorTargets(&record); }
  void SetRecognitionRequired(bool required) override;
  std::vector<std::string> ObjectNames() const override;
  bool ReadAnalogInput(int board, int channel, std::uint16_t& value) override;
  bool ReadDigitalInputs(std::uint16_t& bits) override;
  bool WriteDigitalOutputs(std::uint16_t bits) override;
  void RobotPose(double& x, double& y, double& heading) override;
  std::string StartSpeechRecognition(bool dictation, bool soundLevels) override;
  void StopSpeechRecognition() override { m_parts.sound.Speech().StopSpeechRecognition(); }
  bool PlayableFile(const std::string& name) const override;

 private:
  TextInterfaceHostParts m_parts;
};

}  // namespace orvo::app
