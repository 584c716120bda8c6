/*
 * Turns text into sound with espeak-ng, one request at a time under m_lock. Speak initialises the
 * library if needed, picks the voice, opens the output and then blocks in espeak_Synth, which
 * calls OnSamples with the samples. OnSamples writes them out and records the first stop or
 * failure in the SynthTarget on Speak's stack, which Speak reads once the synthesis returns.
 * VoiceNames and Speak both form names through DisplayName, so a listed name can be passed back.
 */
#include "behaviors/sound/speech_voice.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/text_case.h"

namespace orvo::behaviors {
namespace {

constexpr const char* kDefaultVoice = "en";  // espeak-ng's own default

// What the sample callback needs, passed through espeak-ng as the synthesis' user data.
struct SynthTarget {
  platform::PcmOutput* output;
  platform::Event* stop;
  SpeakOutcome outcome;
};

// Returning 0 lets espeak-ng go on, 1 aborts the synthesis. A call without samples has nothing to
// write and simply continues.
int OnSamples(short* samples, int count, espeak_EVENT* events) {
  auto* target = events != nullptr ? static_cast<SynthTarget*>(events->user_data) : nullptr;
  if (target == nullptr) return 1;
  if (target->outcome.status != SpeakStatus::Done) return 1;
  if (samples == nullptr || count <= 0) return 0;
  platform::PcmError error;
  const platform::PcmStatus status =
      target->output->Write({reinterpret_cast<const std::int16_t*>(samples), static_cast<std::size_t>(count)},
                            *target->stop, &error);
  if (status == platform::PcmStatus::Done) return 0;
  target->outcome.status = status == platform::PcmStatus::Stopped ? SpeakStatus::Stopped : SpeakStatus::Failed;
  target->outcome.code = error.code;
  return 1;
}

std::string DisplayName(const char* name) {
  std::string text = name != nullptr ? name : "";
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

}  // namespace

CSpeechVoices& CSpeechVoices::Instance() {
  static CSpeechVoices voices;
  return voices;
}

// The caller must hold m_lock. A failure is not remembered, so the next request tries the
// initialisation again.
bool CSpeechVoices::InitializeLocked(int* code) {
  if (m_bInitialized) return true;
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0) {
    *code = rate;
    return false;
  }
  espeak_SetSynthCallback(OnSamples);
  m_sampleRate = rate;
  m_bInitialized = true;
  return true;
}

std::vector<std::string> CSpeechVoices::VoiceNames() {
  std::lock_guard lock(m_lock);
  std::vector<std::string> names;
  int code = 0;
  if (!InitializeLocked(&code)) return names;
  for (const espeak_VOICE* const* v = espeak_ListVoices(nullptr); v != nullptr && *v != nullptr; ++v) {
    names.push_back(DisplayName((*v)->name));
  }
  return names;
}

SpeakOutcome CSpeechVoices::Speak(const std::string& voice, const std::string& text, platform::PcmOutput& output,
                                  platform::Event& stop) {
  std::lock_guard lock(m_lock);
  SpeakOutcome outcome;
  if (!InitializeLocked(&outcome.code)) return {SpeakStatus::NoDriver, outcome.code, {}};

  std::string espeakName = kDefaultVoice;
  if (!voice.empty()) {
    // Stays empty when no display name matches, which is how a missing voice is recognised after
    // the loop. The first match wins.
    espeakName.clear();
    for (const espeak_VOICE* const* v = espeak_ListVoices(nullptr); v != nullptr && *v != nullptr; ++v) {
      if (platform::EqualsIgnoringCase(DisplayName((*v)->name), voice)) {
        espeakName = (*v)->identifier;
        break;
      }
    }
    if (espeakName.empty()) return {SpeakStatus::NoVoice, EE_NOT_FOUND, {}};
  }
  // Set for the default voice too, since espeak-ng would otherwise keep the voice of the previous
  // request.
  const espeak_ERROR set = espeak_SetVoiceByName(espeakName.c_str());
  if (set != EE_OK) return {SpeakStatus::NoVoice, static_cast<int>(set), {}};

  platform::PcmError error;
  if (!output.Open(platform::PcmFormat{static_cast<unsigned>(m_sampleRate), 1}, &error)) {
    return {SpeakStatus::NoOutput, error.code, error};
  }
  SynthTarget target{&output, &stop, {}};
  // The size includes the terminating zero. The call is synchronous, so target can live on the
  // stack.
  const espeak_ERROR synth = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE, nullptr, &target);
  // What the callback recorded takes precedence: an aborted synthesis keeps its Stopped or Failed
  // outcome whatever espeak_Synth returns.
  if (target.outcome.status == SpeakStatus::Done && synth != EE_OK) target.outcome = {SpeakStatus::Failed, synth, {}};
  if (target.outcome.status == SpeakStatus::Done) {
    // Samples may still be waiting in the output after the synthesis, so a stop or failure can
    // still change the outcome here.
    const platform::PcmStatus drained = output.Drain(stop, &error);
    if (drained == platform::PcmStatus::Stopped) target.outcome.status = SpeakStatus::Stopped;
    if (drained == platform::PcmStatus::Failed) target.outcome = {SpeakStatus::Failed, error.code, {}};
  }
  output.Close();
  return target.outcome;
}

}  // namespace orvo::behaviors
