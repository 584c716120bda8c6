/*
 * Listens on two threads joined by one bounded queue. CaptureLoop reads blocks, reports their
 * level and calls Push; DecodeLoop calls Pop, regroups the samples into chunks and reports a
 * non-empty hypothesis when an utterance ends. The queue and both flags are guarded by m_lock, and
 * m_changed wakes whichever side waits. After a failed read the decoder still finishes what is
 * queued, while Stop drops it. Start fills m_decoder and m_input before the threads exist, and
 * WaitForEnd frees them only after both joins.
 */
#include "behaviors/sound/speech_listener.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cstdlib>

namespace orvo::behaviors {

int PeakPercent(std::span<const std::int16_t> block) {
  int peak = 0;
  // Widening to int comes first because the magnitude of -32768 does not fit 16 bits.
  for (std::int16_t s : block) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // Adding 16384, half the divisor, rounds to the nearest percent: a peak of 163 gives 32684 /
  // 32768 = 0, a peak of 164 gives 32784 / 32768 = 1. An empty block gives 0.
  return std::min(100, (peak * 100 + 16384) / 32768);
}

struct CSpeechListener::Decoder {
  cmd_ln_t* config = nullptr;
  ps_decoder_t* ps = nullptr;
  ~Decoder() {
    if (ps != nullptr) ps_free(ps);
    if (config != nullptr) cmd_ln_free_r(config);
  }
};

CSpeechListener::CSpeechListener(SpeechListenerEnvironment environment) : m_env(std::move(environment)) {
  if (!m_env.input) m_env.input = [] { return platform::MakeAlsaInput(); };
  // With a chunk size of 0 DecodeLoop would never advance through a block; with 0 queue blocks
  // Push would wait until Stop.
  m_env.chunkSamples = std::max<std::size_t>(1, m_env.chunkSamples);
  m_env.queueBlocks = std::max<std::size_t>(1, m_env.queueBlocks);
}

CSpeechListener::~CSpeechListener() { Stop(); }

bool CSpeechListener::Start(bool wantLevels, std::string* error) {
  // A restart has to join the old threads first, since assigning to a std::thread that is still
  // joinable terminates the program.
  Stop();
  // The decoder: pocketsphinx's messages go nowhere (it writes them to stderr by default).
  err_set_logfp(nullptr);
  auto decoder = std::make_unique<Decoder>();
  decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", m_env.model.acousticModel.c_str(), "-lm",
                                m_env.model.languageModel.c_str(), "-dict", m_env.model.dictionary.c_str(), nullptr);
  if (decoder->config != nullptr) {
    ps_default_search_args(decoder->config);
    decoder->ps = ps_init(decoder->config);
  }
  if (decoder->ps == nullptr) {
    if (error != nullptr) *error = "the speech model in " + m_env.model.acousticModel + " could not be loaded";
    return false;
  }
  std::unique_ptr<platform::PcmInput> input = m_env.input();
  platform::PcmError pcmError;
  if (!input->Open(platform::PcmFormat{kSpeechSampleRate, 1}, &pcmError)) {
    if (error != nullptr) *error = "the capture device " + platform::CaptureDeviceName() + ": " + pcmError.text;
    return false;
  }
  m_decoder = std::move(decoder);
  m_input = std::move(input);
  {
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_bStopping = false;
    m_bCaptureEnded = false;
  }
  m_decode = std::thread([this] { DecodeLoop(); });
  m_capture = std::thread([this, wantLevels] { CaptureLoop(m_input.get(), wantLevels); });
  return true;
}

void CSpeechListener::Stop() {
  if (!m_capture.joinable() && !m_decode.joinable()) return;
  {
    std::lock_guard lock(m_lock);
    // Set under the lock, so that a thread between testing its condition and falling asleep cannot
    // miss the wake-up.
    m_bStopping = true;
  }
  m_changed.notify_all();
  WaitForEnd();
}

void CSpeechListener::WaitForEnd() {
  if (!m_capture.joinable() && !m_decode.joinable()) return;
  // The decoder can finish only once the capture loop has set m_bCaptureEnded or a stop was asked
  // for. An ended thread stays joinable, so Running() remains true until this join.
  if (m_capture.joinable()) m_capture.join();
  if (m_decode.joinable()) m_decode.join();
  m_input->Close();
  m_input.reset();
  m_decoder.reset();
  std::lock_guard lock(m_lock);
  m_queue.clear();
}

bool CSpeechListener::Push(std::vector<std::int16_t> block) {
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [this] { return m_bStopping || m_queue.size() < m_env.queueBlocks; });
  if (m_bStopping) return false;
  m_queue.push_back(std::move(block));
  lock.unlock();
  m_changed.notify_all();
  return true;
}

bool CSpeechListener::Pop(std::vector<std::int16_t>& block) {
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [this] { return m_bStopping || !m_queue.empty() || m_bCaptureEnded; });
  if (m_bStopping || m_queue.empty()) return false;
  block = std::move(m_queue.front());
  m_queue.pop_front();
  lock.unlock();
  m_changed.notify_all();
  return true;
}

void CSpeechListener::CaptureLoop(platform::PcmInput* input, bool wantLevels) {
  for (;;) {
    {
      std::lock_guard lock(m_lock);
      if (m_bStopping) break;
    }
    std::vector<std::int16_t> block(kLevelBlockSamples);
    platform::PcmError error;
    if (input->Read(block, &error) != platform::PcmStatus::Done) {
      if (m_env.failed) m_env.failed(error.text);
      break;
    }
    if (wantLevels && m_env.level) m_env.level(PeakPercent(block));
    if (!Push(std::move(block))) break;
  }
  {
    std::lock_guard lock(m_lock);
    m_bCaptureEnded = true;
  }
  m_changed.notify_all();
}

// The utterance loop of pocketsphinx's own continuous decoder, over chunks of chunkSamples.
void CSpeechListener::DecodeLoop() {
  ps_decoder_t* ps = m_decoder->ps;
  std::vector<std::int16_t> chunk;
  chunk.reserve(m_env.chunkSamples);
  std::vector<std::int16_t> block;
  bool uttStarted = false;
  ps_start_utt(ps);
  auto process = [&] {
    ps_process_raw(ps, chunk.data(), chunk.size(), FALSE, FALSE);
    chunk.clear();
    const bool inSpeech = ps_get_in_speech(ps) != 0;
    if (inSpeech && !uttStarted) uttStarted = true;
    if (!inSpeech && uttStarted) {
      ps_end_utt(ps);
      const char* hyp = ps_get_hyp(ps, nullptr);
      // The text belongs to the decoder, so it is reported before ps_start_utt begins the next
      // utterance.
      if (hyp != nullptr && *hyp != '\0' && m_env.hypothesis) m_env.hypothesis(hyp);
      ps_start_utt(ps);
      uttStarted = false;
    }
  };
  while (Pop(block)) {
    for (std::size_t at = 0; at < block.size();) {
      // With blocks of 1600 samples and chunks of 2048, the second block gives 448 samples to
      // complete the chunk and leaves 1152 for the next one.
      const std::size_t take = std::min(block.size() - at, m_env.chunkSamples - chunk.size());
      chunk.insert(chunk.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                   block.begin() + static_cast<std::ptrdiff_t>(at + take));
      at += take;
      if (chunk.size() == m_env.chunkSamples) process();
    }
  }
  bool stopped = false;
  {
    std::lock_guard lock(m_lock);
    // Pop returns false both for a stop and for a drained queue; the flag tells the two apart.
    stopped = m_bStopping;
  }
  // The capture ended by itself: what is left is decoded and an utterance still open reported.
  if (!stopped && !chunk.empty()) process();
  // Closes whichever utterance is open. If process has just ended and reported one, uttStarted is
  // false and nothing is reported twice.
  ps_end_utt(ps);
  if (!stopped && uttStarted) {
    const char* hyp = ps_get_hyp(ps, nullptr);
    if (hyp != nullptr && *hyp != '\0' && m_env.hypothesis) m_env.hypothesis(hyp);
  }
}

}  // namespace orvo::behaviors
