/*
 * Carries out one sound request at a time on the worker, through the sound library, the FFmpeg
 * decoder or speech. PlayBehaviorSound and Play both stop the running worker, store what to play
 * and call Start; Execute then reads those fields and picks the route by file extension. The two
 * entrances differ in m_bFromBehavior: it makes a missing file an error instead of a reason to
 * speak the phrase, and it turns the outcome into log lines and client events. A run that was
 * stopped returns failure but leaves m_error empty, which is how it is told from a real error.
 */
#include "behaviors/sound/sound_action.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app_log.h"
#include "behaviors/behavior.h"
#include "behaviors/sound/sound_file_decoder.h"
#include "behaviors/sound/speech_voice.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "platform/text_case.h"

namespace orvo::behaviors {
namespace {

// Error codes are shown as the positive system or library number.
unsigned Code(int code) { return static_cast<unsigned>(code < 0 ? -code : code); }

// The name is passed even to formats that print only the code; printf-style formatting ignores
// surplus arguments.
std::string Format(const char* format, unsigned code, const std::string& name = {}) {
  return platform::FormatC(name.size() + 200, format, code, name.c_str());
}

// The extension keeps its dot, so "Bell.WAV" gives ".wav". The lambda takes unsigned char because
// std::tolower is undefined for negative values.
std::string LowerExtension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// A text file's words to speak: at most kSpokenFileLimit bytes of it, a longer file cut at its
// last whole word within them (logged).
std::string ReadSpokenText(std::istream& in, const std::string& name) {
  // One byte more than the limit is requested: it tells a longer file from one that fits exactly,
  // and shows whether the limit falls inside a word.
  std::string words(kSpokenFileLimit + 1, '\0');
  in.read(words.data(), static_cast<std::streamsize>(words.size()));
  words.resize(static_cast<std::size_t>(in.gcount()));
  if (words.size() <= kSpokenFileLimit) return words;
  constexpr const char* kBlanks = " \t\r\n";
  // A word that runs on past the limit is left out whole.
  const bool wordCut = std::strchr(kBlanks, words.back()) == nullptr;
  // With a limit of 8, "one two three" is read as "one two t"; the last byte is no blank, so a
  // word was cut. The text shrinks to "one two ", and the trailing blank is then trimmed to leave
  // "one two".
  words.resize(kSpokenFileLimit);
  const std::size_t end = wordCut ? words.find_last_of(kBlanks) : words.size() - 1;
  // Without a blank inside the limit a cut word leaves nothing to speak. Text of blanks alone also
  // ends up empty, because npos + 1 wraps to 0.
  words.resize(end == std::string::npos ? 0 : words.find_last_not_of(kBlanks, end) + 1);
  app::LogPrintf("Text file %s is longer than %zu bytes; only its beginning is spoken", name.c_str(),
                 kSpokenFileLimit);
  return words;
}

}  // namespace

CSoundAction::CSoundAction(SoundActionEnvironment environment) : m_env(std::move(environment)) {
  if (!m_env.output) m_env.output = [] { return platform::MakeAlsaOutput(); };
}

CSoundAction::~CSoundAction() { Close(); }

void CSoundAction::Open() {
  // The setting is consulted only here, so a change takes effect at the next Open after a Close. A
  // missing directSound function counts as off.
  if (!m_toneLib.IsOpen() && m_env.directSound && m_env.directSound()) m_toneLib.Open(m_env.programFolder);
}

void CSoundAction::Close() {
  // The worker may be polling the library, so it has to be stopped before the library is closed.
  Stop();
  m_toneLib.Close();
}

bool CSoundAction::PlayBehaviorSound(const CBehavior& record) {
  if (!record.PlayFileName.empty()) {
    app::LogPrintf("Playing sound file '%s'", record.PlayFileName.c_str());
    // Stop is called inside each branch, after the record is known to hold something: a record
    // with neither file nor phrase returns false and leaves a running sound alone.
    Stop();
    m_fileName = record.PlayFileName;
    m_phrase.clear();
    m_requestedVoice.clear();
  } else if (!record.PlaySpeakPhrase.empty()) {
    app::LogPrintf("Speaking phrase '%s'", record.PlaySpeakPhrase.c_str());
    Stop();
    m_fileName.clear();
    m_phrase = record.PlaySpeakPhrase;
    m_requestedVoice = record.SoundTTSVoice;
  } else {
    return false;
  }
  // Written after Stop, since Execute reads the flag again at its end to decide about events.
  m_bFromBehavior = true;
  Start();
  return true;
}

void CSoundAction::Play(const std::string& file, const std::string& phrase, const std::string& voice) {
  Stop();
  m_fileName = file;
  m_phrase = phrase;
  m_requestedVoice = voice;
  m_bFromBehavior = false;
  Start();
}

void CSoundAction::Start() {
  Stop();  // a previous run ends (and marks itself finished) before this one is pending
  // Reset on the calling thread before the worker starts, so that a WaitUntilFinished right after
  // Start cannot pass on the previous run's signal.
  m_finished.Reset();
  CThreadAction::Start();
}

// A relative name is placed under the program folder: "sounds/a.wav" with the folder "/opt/app"
// becomes "/opt/app/sounds/a.wav". Absolute names, and all names when the folder is empty, keep
// their own path.
std::string CSoundAction::ResolvedPath() const {
  std::filesystem::path path(platform::NativePath(m_fileName));
  if (path.is_relative() && !m_env.programFolder.empty()) path = std::filesystem::path(m_env.programFolder) / path;
  return path.string();
}

int CSoundAction::Execute() {
  m_error.clear();
  m_bErrorAlreadyLogged = false;
  bool played = false;
  if (!m_fileName.empty()) {
    // The longest name accepted is 259 bytes, measured before the program folder is added. A
    // longer one is an error even when a phrase was given.
    if (m_fileName.size() >= static_cast<std::size_t>(kSoundFileNameLimit)) {
      m_error = platform::FormatC(200, "Sound file name is too long, must be less than %d characters",
                                  kSoundFileNameLimit);
    } else {
      const std::string path = ResolvedPath();
      std::error_code ec;
      // The error_code overload does not throw for an inaccessible path; such a file is treated as
      // not existing.
      if (std::filesystem::exists(path, ec)) {
        const std::string ext = LowerExtension(m_fileName);
        if (ext == ".wav") {
          played = PlayWave(path);
        } else if (ext == ".txt") {
          played = Speak(path, true);
        } else if (ext == ".mp3" || ext == ".wma") {
          played = PlayDecoded(path, true);
        } else {
          m_error = platform::FormatC(m_fileName.size() + 100, "Sound file %s has an unrecognized extension",
                                      m_fileName.c_str());
        }
      } else if (m_bFromBehavior) {
        m_error = platform::FormatC(m_fileName.size() + 100, "Sound file %s not found", m_fileName.c_str());
      } else if (!m_phrase.empty()) {
        // Only requests from Play get here. With no phrase either, the run ends unsuccessfully
        // without an error text.
        played = Speak(m_phrase, false);
      }
    }
  } else if (!m_phrase.empty()) {
    played = Speak(m_phrase, false);
  } else if (m_bFromBehavior) {
    m_error = "No sound file or phrase to speak specified";
  }
  if (!m_error.empty() && !m_bErrorAlreadyLogged) app::LogPrintf("%s", m_error.c_str());
  if (m_bFromBehavior) {
    if (played) {
      app::LogPrintf("Successfully finished playing sound");
      if (m_env.apiEvent) m_env.apiEvent("play done");
    } else {
      app::LogPrintf("Unsuccessfully finished playing sound");
      // The event is withheld when m_error is empty, so a client gets no "play error" for a sound
      // that was stopped.
      if (m_env.apiEvent && !m_error.empty()) m_env.apiEvent("play error " + m_error);
    }
  }
  // Set last, so that a caller woken by WaitUntilFinished finds m_error final and the event
  // already sent.
  m_finished.Set();
  return played ? 1 : 0;
}

bool CSoundAction::PlayWave(const std::string& path) {
  if (m_toneLib.IsOpen()) return PlayThroughToneLib(path);
  return PlayDecoded(path, false);
}

bool CSoundAction::PlayThroughToneLib(const std::string& path) {
  if (!m_toneLib.Play(path)) {
    m_error = platform::FormatC(m_fileName.size() + 100, "Error playing sound file %s using DirectSound",
                                m_fileName.c_str());
    return false;
  }
  // The library is polled for its end, so with the default wait the end can be noticed up to 250
  // ms late. A stop request ends playback and returns without an error text.
  while (m_toneLib.Busy()) {
    const bool stopped = m_env.pollWait ? m_env.pollWait(m_stopEvent)
                                        : m_stopEvent.WaitFor(std::chrono::milliseconds(kToneLibPollMs));
    if (stopped) {
      m_toneLib.Stop();
      return false;
    }
  }
  return true;
}

// Decodes the file and writes it to a new sound output. A wave file's failures name the file;
// a media file's do not.
bool CSoundAction::PlayDecoded(const std::string& path, bool media) {
  const char* playError = media ? "Error 0x%x playing media file" : "Error 0x%x playing sound file %s";
  CSoundFileDecoder decoder;
  int code = 0;
  std::string text;
  if (!decoder.Open(path, &code, &text)) {
    // A media file that cannot be opened is reported with the playing text; only wave files have a
    // separate opening text.
    m_error = Format(media ? playError : "Error 0x%x opening sound file %s", Code(code), m_fileName);
    return false;
  }
  std::unique_ptr<platform::PcmOutput> output = m_env.output();
  platform::PcmError error;
  if (!output->Open(decoder.Format(), &error)) {
    m_error = Format(playError, Code(error.code), m_fileName);
    return false;
  }
  std::vector<std::int16_t> samples;
  // Starting at Done lets a file without samples skip the loop and still count as played if the
  // drain succeeds.
  platform::PcmStatus status = platform::PcmStatus::Done;
  while (status == platform::PcmStatus::Done && decoder.Next(samples, &code)) {
    status = output->Write(samples, m_stopEvent, &error);
  }
  // Next returns false both at the end and on a decoding error, and only the code tells them
  // apart. The decoder's code is moved into error so that the message below reports it.
  if (status == platform::PcmStatus::Done && code != 0) {
    error.code = code;
    status = platform::PcmStatus::Failed;
  }
  // Write may return while sound is still queued; draining waits for it, and is skipped after a
  // stop or a failure.
  if (status == platform::PcmStatus::Done) status = output->Drain(m_stopEvent, &error);
  output->Close();
  if (status == platform::PcmStatus::Failed) m_error = Format(playError, Code(error.code), m_fileName);
  return status == platform::PcmStatus::Done;
}

// Logged once for as long as the output stays unavailable: the device is the cause, not the voice.
std::string CSoundAction::OutputFailureText(const platform::PcmError& error) {
  return "Cannot open the sound output '" + error.device + "' (" + error.text +
         "), so nothing is spoken. Without a sound card, start the program with ORVO_SOUND_OUTPUT=null (or "
         "another ALSA device)";
}

// With asFile set, text is the path of a file whose words are spoken; otherwise it is the phrase
// itself.
bool CSoundAction::Speak(const std::string& text, bool asFile) {
  std::string words = text;
  if (asFile) {
    std::ifstream in(text, std::ios::binary);
    if (!in) {
      m_error = Format("Error 0x%x playing sound with text-to-speech", Code(errno));
      return false;
    }
    words = ReadSpokenText(in, m_fileName);
  }
  std::unique_ptr<platform::PcmOutput> output = m_env.output();
  const SpeakOutcome outcome = CSpeechVoices::Instance().Speak(m_requestedVoice, words, *output, m_stopEvent);
  // Only an output that opened ends a failure of it (the voice is checked before it opens).
  if (outcome.status == SpeakStatus::Done || outcome.status == SpeakStatus::Stopped ||
      outcome.status == SpeakStatus::Failed) {
    m_bOutputFailed = false;
  }
  switch (outcome.status) {
    case SpeakStatus::Done: return true;
    case SpeakStatus::Stopped: return false;
    // Reported as every other error, so that a client waiting for the end hears of it.
    case SpeakStatus::NoDriver:
      m_error = Format("Error 0x%x opening text-to-speech driver", Code(outcome.code));
      return false;
    case SpeakStatus::NoVoice:
      m_error = Format("Error 0x%x initializing text-to-speech voice or output", Code(outcome.code));
      return false;
    case SpeakStatus::NoOutput:
      m_error = OutputFailureText(outcome.output);
      // The old flag is copied before it is set. The first failure to open the output is therefore
      // logged and a second in a row is not, while m_error is filled both times and still reaches
      // the client.
      m_bErrorAlreadyLogged = m_bOutputFailed;
      m_bOutputFailed = true;
      return false;
    case SpeakStatus::Failed: break;
  }
  m_error = Format("Error 0x%x playing sound with text-to-speech", Code(outcome.code));
  return false;
}

}  // namespace orvo::behaviors
