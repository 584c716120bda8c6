#pragma once
// The main window's use of the sound action outside behaviours: the spoken name (or sound) of
// a recognised object while behaviours are stopped, and the object dialog's Try It. GUI thread.

#include <cstdint>
#include <functional>
#include <string>

#include "app/dialog/prompts.h"
#include "platform/clock.h"

namespace orvo::app {
class CObjectLibraryEntry;
}

namespace orvo::behaviors {

inline constexpr const char* kSoundMutedText = "Sound is currently muted.  Would you like to un-mute it?";

// The Sound page's settings, with their factory values.
struct SoundPageSettings {
  int RecognitionSpeakObject = 1;
  int RecognitionSequentialFramesThreshold = 1;
  int RecognitionRepeatInterval = 10;  // [s]
  int RecognitionNewObjectBeforeRepeat = 0;
  int SoundDirectSound = 1;
  int SoundInterrupt = 1;
  std::string SoundTTSVoice;
};

struct SoundFeedbackEnvironment {
  app::Prompts& prompts;
  const platform::MonotonicClock& clock;
  std::function<SoundPageSettings()> settings;
  // The main window's sound switch (m_bSoundOn) and the sound button's way of switching it on.
  std::function<bool()> soundOn;
  std::function<void()> switchSoundOn;
  // The sound action: still playing, stop it, play (file, phrase, voice).
  std::function<bool()> busy;
  std::function<void()> stop;
  std::function<void(const std::string&, const std::string&, const std::string&)> play;
  // On a PC that controls a robot: sends the play request there (RP_PLAY, "file\nphrase");
  // null, or returning false: this PC plays it.
  std::function<bool(const std::string&)> sendPlayToRobot;
};

class CSoundFeedback {
 public:
  explicit CSoundFeedback(SoundFeedbackEnvironment environment) : m_env(std::move(environment)) {}

  // The first recognised object of a frame (`index` in the object library) while stopped.
  void PlayObjectFeedback(int index, const app::CObjectLibraryEntry& entry);
  // The object dialog's Try It.
  void TrySound(const std::string& file, const std::string& phrase);

 private:
  SoundFeedbackEnvironment m_env;
  int m_lastFeedbackObject = -1;
  int m_feedbackFrameCount = 0;
  int m_lastSpokenObject = -1;
  std::uint64_t m_lastSpokenTime = 0;  // [ms] of the monotonic clock
  bool m_bOtherObjectSeen = true;
};

}  // namespace orvo::behaviors
