#pragma once
// The run engine's services of the trigger tests: email and time triggers through the real
// trigger services (their parts attached by the test); sound, programs, photos, videos and
// speech are not built.

#include "behaviors/trigger_services.h"

namespace orvo::behaviors::testing {

class TriggerOnlyServices final : public CTriggerServices {
 public:
  CAction* SoundAction() override { return nullptr; }
  CAction* RunProgramAction() override { return nullptr; }
  CAction* PhotoAction() override { return nullptr; }
  CAction* VideoAction() override { return nullptr; }
  bool PlaySound(const CBehavior&) override { return false; }
  bool LaunchProgram(const std::string&) override { return false; }
  bool TakePhoto(int) override { return false; }
  bool RecordVideo(int) override { return false; }
  void PlayObjectFeedback(int, const app::CObjectLibraryEntry&) override {}
  bool HandOnFinishedVideo() override { return false; }
  void ForgetFinishedVideo() override {}
  void StartSpeechRecognition(bool, bool) override {}
  void StopSpeechRecognition() override {}
};

}  // namespace orvo::behaviors::testing
