#pragma once
// The run engine's services: each group of the seam goes to the part that holds it. Email and
// time triggers come from the trigger services, attached once the run engine they need exists.

#include <string>

#include "program/assembly/sound_parts.h"
#include "behaviors/launch_record_actions.h"
#include "behaviors/run_engine_seams.h"
#include "behaviors/trigger_services.h"

namespace orvo::app {

class CRunEngineServices final : public behaviors::CTriggerServices {
 public:
  CRunEngineServices(CSoundParts& sound, behaviors::CLaunchRecordActions& launchRecord)
      : m_sound(sound), m_launchRecord(launchRecord) {}

  // --- sound and speech ---
  behaviors::CAction* SoundAction() override { return &m_sound.Action(); }
  bool PlaySound(const behaviors::CBehavior& record) override { return m_sound.Action().PlayBehaviorSound(record); }
  void PlayObjectFeedback(int index, const CObjectLibraryEntry& entry) override {
    m_sound.Feedback().PlayObjectFeedback(index, entry);
  }
  void StartSpeechRecognition(bool showResults, bool soundLevels) override {
    m_sound.Speech().StartSpeechRecognition(showResults, soundLevels);
  }
  void StopSpeechRecognition() override { m_sound.Speech().StopSpeechRecognition(); }

  // --- run program, photo, video ---
  behaviors::CAction* RunProgramAction() override { return &m_launchRecord.RunProgram(); }
  behaviors::CAction* PhotoAction() override { return &m_launchRecord.Photo().Action(); }
  behaviors::CAction* VideoAction() override { return &m_launchRecord.Video(); }
  bool LaunchProgram(const std::string& commandLine) override { return m_launchRecord.LaunchProgram(commandLine); }
  bool TakePhoto(int slot) override { return m_launchRecord.TakePhoto(slot); }
  bool RecordVideo(int slot) override { return m_launchRecord.RecordVideo(slot); }
  bool HandOnFinishedVideo() override { return m_launchRecord.HandOnFinishedVideo(); }
  void ForgetFinishedVideo() override { m_launchRecord.ForgetFinishedVideo(); }

 private:
  CSoundParts& m_sound;
  behaviors::CLaunchRecordActions& m_launchRecord;
};

}  // namespace orvo::app
