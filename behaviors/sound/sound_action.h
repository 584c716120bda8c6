#pragma once
// CSoundAction: plays a sound file or speaks a phrase on a worker thread. Wave files play through
// the optional sound library tonelib when it is open, otherwise (and MP3 and WMA files always)
// they are decoded with FFmpeg and written to the sound output; phrases and ".txt" files are
// spoken by espeak-ng. Serves a behaviour's play action, the object dialog's Try It and the
// object feedback. Open, Close, Play and PlayBehaviorSound run on the GUI thread, Execute on the
// worker; the fields are written only while no worker runs (every request stops the previous
// one first).

#include <cstddef>
#include <functional>
#include <string>

#include "behaviors/sound/tone_lib.h"
#include "behaviors/thread_action.h"
#include "platform/audio/pcm_device.h"

namespace orvo::behaviors {

class CBehavior;

inline constexpr int kSoundFileNameLimit = 260;
// The most of a ".txt" file that is spoken (about an hour of speech); a longer file is spoken up
// to its last whole word within this, and the cut is logged.
inline constexpr std::size_t kSpokenFileLimit = 64 * 1024;
inline constexpr int kToneLibPollMs = 250;

struct SoundActionEnvironment {
  // The program's folder (no trailing slash): relative file names and libtonelib.so live there.
  std::string programFolder;
  // The Sound page's `SoundDirectSound`: whether Open loads the sound library.
  std::function<bool()> directSound;
  // A new sound output per sound; null: ALSA's playback device.
  platform::PcmOutputFactory output;
  // A text-interface event line ("play done", "play error ..."); called on the worker thread,
  // queued by the receiver only while a client is logged in. Null: none.
  std::function<void(const std::string&)> apiEvent;
  // One wait between polls of the sound library: true when `stop` was set. Null: 250 ms on it.
  std::function<bool(platform::Event& stop)> pollWait;
};

class CSoundAction final : public CThreadAction {
 public:
  explicit CSoundAction(SoundActionEnvironment environment);
  ~CSoundAction() override;

  // Loads and initialises the sound library when `SoundDirectSound` is set and it is not open.
  void Open();
  // Stop; then the sound library is terminated and unloaded.
  void Close();
  bool ToneLibOpen() const { return m_toneLib.IsOpen(); }

  // The record's file (first) or phrase with its voice; false when it has neither (nothing
  // started).
  bool PlayBehaviorSound(const CBehavior& record);
  // Plays `file`, or speaks `phrase` with `voice` (empty: the default voice) when there is no
  // file or it does not exist.
  void Play(const std::string& file, const std::string& phrase, const std::string& voice);

  // Blocks until the sound started last has ended (at once when none was started). For a
  // caller that plays and waits on its own thread.
  void WaitUntilFinished() { m_finished.Wait(); }

  void Start() override;

  // The error text of the last run (read once the worker has ended).
  const std::string& Error() const { return m_error; }

 protected:
  int Execute() override;

 private:
  bool PlayWave(const std::string& path);
  bool PlayDecoded(const std::string& path, bool media);
  bool PlayThroughToneLib(const std::string& path);
  bool Speak(const std::string& text, bool asFile);
  static std::string OutputFailureText(const platform::PcmError& error);
  std::string ResolvedPath() const;

  SoundActionEnvironment m_env;
  CToneLib m_toneLib;
  std::string m_fileName;
  std::string m_phrase;
  std::string m_requestedVoice;
  bool m_bFromBehavior = false;
  std::string m_error;
  // The last speech that got as far as the sound output could not open it (its failure is
  // logged once). Written by one worker after another, never by two at a time.
  bool m_bOutputFailed = false;
  // m_error was already logged by an earlier request: still reported to a waiting client.
  bool m_bErrorAlreadyLogged = false;
  platform::Event m_finished{platform::Event::Mode::Manual, true};
};

}  // namespace orvo::behaviors
