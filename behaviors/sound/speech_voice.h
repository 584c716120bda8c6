#pragma once
// Text to speech with espeak-ng: one process-wide instance, initialised at first use and used
// under one lock (espeak-ng's synthesis state is global). Synthesis is synchronous: espeak-ng's
// sample callback writes each block to the sound output and aborts the synthesis when the stop
// event is set.

#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/pcm_device.h"
#include "platform/event.h"

namespace orvo::behaviors {

enum class SpeakStatus {
  Done,      // spoken to the end
  Stopped,   // the stop event ended it
  NoDriver,  // espeak-ng could not be initialised
  NoVoice,   // the voice is not installed, or could not be set up
  NoOutput,  // the sound output could not be opened
  Failed,    // synthesis or the sound output failed
};

struct SpeakOutcome {
  SpeakStatus status = SpeakStatus::Done;
  int code = 0;  // espeak-ng's or the output's error code for a failure
  platform::PcmError output;  // NoOutput: the output's failure
};

class CSpeechVoices {
 public:
  static CSpeechVoices& Instance();

  // Speaks `text` (UTF-8, or 8-bit text) with the voice whose display name is `voice`
  // (underscores of espeak-ng's names read as blanks, letter case ignored); an empty name is
  // espeak-ng's default voice. The output is opened at espeak-ng's rate, mono.
  SpeakOutcome Speak(const std::string& voice, const std::string& text, platform::PcmOutput& output,
                     platform::Event& stop);

  // The display names of the installed voices (mbrola voices left out), in espeak-ng's order.
  std::vector<std::string> VoiceNames();

 private:
  CSpeechVoices() = default;
  bool InitializeLocked(int* code);

  std::mutex m_lock;
  bool m_bInitialized = false;
  int m_sampleRate = 0;
};

}  // namespace orvo::behaviors
