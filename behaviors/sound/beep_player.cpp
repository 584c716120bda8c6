/*
 * Synthesises sine tones in memory and plays them through a PCM output on the worker thread. Beep
 * stops the running worker, stores the kind of beep and starts a new run. Run builds all its
 * samples first, then opens an output of its own, writes, drains and closes it.
 */
#include "behaviors/sound/beep_player.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace orvo::behaviors {
namespace {

constexpr unsigned kBeepRate = 22050;    // [frames/s]
constexpr unsigned kToneMs = 150;        // each tone [ms]
constexpr double kAmplitude = 0.3;       // of full scale

void AddTone(std::vector<std::int16_t>& samples, double hz) {
  // Integer division: 22050 * 150 / 1000 gives 3307 frames, not 3307.5.
  const unsigned count = kBeepRate * kToneMs / 1000;
  for (unsigned i = 0; i < count; ++i) {
    // A short fade in and out (5 ms) keeps the edges from clicking.
    const double edge = std::min({1.0, i / (kBeepRate * 0.005), (count - i) / (kBeepRate * 0.005)});
    const double value = kAmplitude * edge * std::sin(2.0 * std::numbers::pi * hz * i / kBeepRate);
    // The peak is 0.3 * 32767, about 9830, so the cast to 16 bits cannot overflow.
    samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
  }
}

}  // namespace

CBeepPlayer::CBeepPlayer(platform::PcmOutputFactory output) : m_output(std::move(output)) {
  if (!m_output) m_output = [] { return platform::MakeAlsaOutput(); };
}

void CBeepPlayer::Beep(bool warning) {
  // Stop comes before the write because Run reads m_bWarning on the worker without a lock.
  Stop();
  m_bWarning = warning;
  Start();
}

unsigned CBeepPlayer::Run() {
  std::vector<std::int16_t> samples;
  AddTone(samples, m_bWarning ? 660.0 : 880.0);
  if (m_bWarning) AddTone(samples, 440.0);
  std::unique_ptr<platform::PcmOutput> output = m_output();
  platform::PcmError error;
  if (!output->Open(platform::PcmFormat{kBeepRate, 1}, &error)) return 0;
  platform::PcmStatus status = output->Write(samples, m_stopEvent, &error);
  if (status == platform::PcmStatus::Done) status = output->Drain(m_stopEvent, &error);
  output->Close();
  return status == platform::PcmStatus::Done ? 1 : 0;
}

}  // namespace orvo::behaviors
