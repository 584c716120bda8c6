#pragma once
// The main window's sound and speech: the sound and speech action with its output (opened and
// closed by the main window), the spoken object feedback and Try It, and speech recognition with
// its results window. GUI thread.

#include <functional>
#include <memory>
#include <string>

#include "app/main_window/main_window_parts.h"
#include "behaviors/run_engine_seams.h"
#include "behaviors/sound/sound_action.h"
#include "behaviors/sound/sound_feedback.h"
#include "behaviors/sound/speech_recognition.h"
#include "platform/clock.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {

struct SoundPartsEnvironment {
  platform::GuiDispatcher& dispatcher;
  Prompts& prompts;
  std::string programFolder;  // without a trailing slash
  // The Sound page's settings (null: their factory values).
  std::function<behaviors::SoundPageSettings()> settings;
  // The main window's sound switch and the sound button's way of switching it on.
  std::function<bool()> soundOn;
  std::function<void()> switchSoundOn;
  // The run engine: running, and its speech and sound-level triggers.
  std::function<bool()> running;
  std::function<void(const std::string&)> speechRecognized;
  std::function<void(int)> soundLevel;
  behaviors::RunEngineRemote* remote = nullptr;
  // The text interface: an event line (any thread), and whether its client senses speech and
  // sound levels (null: no text interface).
  std::function<void(const std::string&)> apiEvent;
  std::function<bool()> apiSensesSpeech;
  std::function<bool()> apiSensesSoundLevel;
};

class CSoundParts final : public SoundPart {
 public:
  explicit CSoundParts(SoundPartsEnvironment environment);
  ~CSoundParts() override;

  // --- SoundPart ---
  void OpenOutput() override { m_action->Open(); }
  void CloseOutput() override { m_action->Close(); }

  behaviors::CSoundAction& Action() { return *m_action; }
  behaviors::CSoundFeedback& Feedback() { return *m_feedback; }
  behaviors::CSpeechRecognition& Speech() { return *m_speech; }

 private:
  behaviors::SoundPageSettings Settings() const;

  SoundPartsEnvironment m_env;
  std::unique_ptr<behaviors::CSoundAction> m_action;
  std::unique_ptr<behaviors::CSoundFeedback> m_feedback;
  std::unique_ptr<behaviors::CSpeechRecognition> m_speech;
};

}  // namespace orvo::app
