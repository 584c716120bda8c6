/*
 * Builds the sound action, spoken feedback and speech recognition from one environment. Feedback
 * plays through the same action the run engine uses, so a sound started by either makes it busy.
 */
#include "program/assembly/sound_parts.h"

namespace orvo::app {

CSoundParts::CSoundParts(SoundPartsEnvironment environment) : m_env(std::move(environment)) {
  m_action = std::make_unique<behaviors::CSoundAction>(behaviors::SoundActionEnvironment{
      .programFolder = m_env.programFolder,
      .directSound = [this] { return Settings().SoundDirectSound != 0; },
      .output = nullptr,  // ALSA's playback device
      .apiEvent = m_env.apiEvent,
      .pollWait = nullptr,  // 250 ms on the stop event
  });
  // The callbacks below hold this reference to the object itself, so m_action must not be replaced
  // while m_feedback exists.
  behaviors::CSoundAction& action = *m_action;
  m_feedback = std::make_unique<behaviors::CSoundFeedback>(behaviors::SoundFeedbackEnvironment{
      .prompts = m_env.prompts,
      .clock = platform::SystemMonotonicClock(),
      .settings = [this] { return Settings(); },
      .soundOn = m_env.soundOn,
      .switchSoundOn = m_env.switchSoundOn,
      .busy = [&action] { return !action.IsDone(); },
      .stop = [&action] { action.Stop(); },
      .play = [&action](const std::string& file, const std::string& phrase,
                        const std::string& voice) { action.Play(file, phrase, voice); },
      .sendPlayToRobot = m_env.sendPlayToRobot,
  });
  m_speech = std::make_unique<behaviors::CSpeechRecognition>(behaviors::SpeechRecognitionEnvironment{
      .dispatcher = m_env.dispatcher,
      .listener = behaviors::SpeechListenerEnvironment{},  // ALSA's capture device, the installed model
      .running = m_env.running,
      .speechRecognized = m_env.speechRecognized,
      .soundLevel = m_env.soundLevel,
      .remote = m_env.remote,
      .sendSpeechToRobot = m_env.sendSpeechToRobot,
      .apiSensesSpeech = m_env.apiSensesSpeech,
      .apiSensesSoundLevel = m_env.apiSensesSoundLevel,
  });
}

CSoundParts::~CSoundParts() {
  // Speech recognition goes first, while the action and feedback still exist. After this body,
  // reverse member order destroys m_feedback before m_action, which its callbacks refer to.
  m_speech.reset();
  m_action->Close();
}

// Asks the callback anew on each call and keeps no copy, so the action and feedback see changed
// settings without being rebuilt.
behaviors::SoundPageSettings CSoundParts::Settings() const {
  return m_env.settings ? m_env.settings() : behaviors::SoundPageSettings();
}

}  // namespace orvo::app
