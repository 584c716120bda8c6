#pragma once
// Speech in: an ALSA capture thread (16 kHz mono) and a pocketsphinx decoder thread (free
// dictation with the US English acoustic model, language model and dictionary) joined by a
// bounded queue of 100 ms blocks.
//
// The capture thread measures each block's level (its peak in percent of full scale, rounded)
// before it queues the block, so levels never lag behind the decoder. The decoder feeds
// pocketsphinx in chunks of a fixed size and cuts utterances where pocketsphinx says speech
// has ended (ps_get_in_speech), as its own command-line decoder does; each utterance's
// hypothesis is reported when it is not empty.
//
// Reports arrive on the listener's threads; the receiver hands them on (e.g. posts them to the
// GUI thread). Start and Stop are called by the owner's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/pcm_device.h"

namespace orvo::behaviors {

inline constexpr unsigned kSpeechSampleRate = 16000;
inline constexpr std::size_t kLevelBlockSamples = kSpeechSampleRate / 10;  // 100 ms
inline constexpr const char* kSpeechModelFolder = "/usr/share/pocketsphinx/model/en-us";

struct SpeechModel {
  std::string acousticModel = std::string(kSpeechModelFolder) + "/en-us";
  std::string languageModel = std::string(kSpeechModelFolder) + "/en-us.lm.bin";
  std::string dictionary = std::string(kSpeechModelFolder) + "/cmudict-en-us.dict";
};

struct SpeechListenerEnvironment {
  platform::PcmInputFactory input;  // null: ALSA's capture device
  SpeechModel model;
  std::size_t chunkSamples = 2048;  // samples handed to pocketsphinx at a time
  std::size_t queueBlocks = 50;     // blocks the queue holds before capture waits
  std::function<void(const std::string&)> hypothesis;
  std::function<void(int)> level;  // only while levels are wanted
  // The capture device failed while listening (its error text).
  std::function<void(const std::string&)> failed;
};

// A block's level: its peak in percent of full scale (0 to 100), rounded.
int PeakPercent(std::span<const std::int16_t> block);

class CSpeechListener {
 public:
  explicit CSpeechListener(SpeechListenerEnvironment environment);
  ~CSpeechListener();
  CSpeechListener(const CSpeechListener&) = delete;
  CSpeechListener& operator=(const CSpeechListener&) = delete;

  // Opens the capture device and the decoder and starts both threads; false, with the reason,
  // when either cannot be opened (nothing then runs).
  bool Start(bool wantLevels, std::string* error);
  // Stops and joins both threads (nothing when not started).
  void Stop();
  // Waits until listening ends by itself (the capture device ended or failed) and everything
  // captured has been decoded, then joins both threads.
  void WaitForEnd();
  bool Running() const { return m_capture.joinable(); }

 private:
  void CaptureLoop(platform::PcmInput* input, bool wantLevels);
  void DecodeLoop();
  bool Push(std::vector<std::int16_t> block);
  bool Pop(std::vector<std::int16_t>& block);

  SpeechListenerEnvironment m_env;
  struct Decoder;
  std::unique_ptr<Decoder> m_decoder;
  std::unique_ptr<platform::PcmInput> m_input;
  std::thread m_capture;
  std::thread m_decode;

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::vector<std::int16_t>> m_queue;
  bool m_bStopping = false;
  bool m_bCaptureEnded = false;
};

}  // namespace orvo::behaviors
