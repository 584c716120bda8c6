#include "program/assembly/sound_parts.h"

namespace orvo::app {

CSoundParts::CSoundParts(SoundPartsEnvironment environment) : m_env(std::move(environment)) {
  m_action = std::make_unique<behaviors::CSoundAction>(behaviors::SoundActionEnvironment{
      m_env.programFolder, [this] { return Settings().SoundDirectSound != 0; }, nullptr,
      m_env.apiEvent, nullptr});
  behaviors::CSoundAction& action = *m_action;
  m_feedback = std::make_unique<behaviors::CSoundFeedback>(behaviors::SoundFeedbackEnvironment{
      m_env.prompts, platform::SystemMonotonicClock(), [this] { return Settings(); }, m_env.soundOn,
      m_env.switchSoundOn, [&action] { return !action.IsDone(); }, [&action] { action.Stop(); },
      [&action](const std::string& file, const std::string& phrase, const std::string& voice) {
        action.Play(file, phrase, voice);
      },
      nullptr});
  m_speech = std::make_unique<behaviors::CSpeechRecognition>(behaviors::SpeechRecognitionEnvironment{
      m_env.dispatcher, behaviors::SpeechListenerEnvironment{}, m_env.running, m_env.speechRecognized,
      m_env.soundLevel, m_env.remote, nullptr, m_env.apiSensesSpeech, m_env.apiSensesSoundLevel});
}

CSoundParts::~CSoundParts() {
  m_speech.reset();
  m_action->Close();
}

behaviors::SoundPageSettings CSoundParts::Settings() const {
  return m_env.settings ? m_env.settings() : behaviors::SoundPageSettings();
}

}  // namespace orvo::app
