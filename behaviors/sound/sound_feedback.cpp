/*
 * Decides when a recognised object is announced and handles a sound tried out by hand. Each call
 * of PlayObjectFeedback updates the counters first and then passes through the mute, frame count,
 * repeat and busy checks. What was last spoken is recorded only when a sound really starts, so a
 * refused announcement can be retried on a later frame.
 */
#include "behaviors/sound/sound_feedback.h"

#include <algorithm>

#include "app/objects/object_library_entry.h"

namespace orvo::behaviors {

void CSoundFeedback::PlayObjectFeedback(int index, const app::CObjectLibraryEntry& entry) {
  const SoundPageSettings settings = m_env.settings ? m_env.settings() : SoundPageSettings();
  if (settings.RecognitionSpeakObject == 0) return;
  const std::string& file = entry.m_soundFile;
  const std::string& phrase = entry.m_phrase;
  if (index != m_lastFeedbackObject) {
    m_lastFeedbackObject = index;
    m_feedbackFrameCount = 0;
  } else {
    // The first sighting counts as 0, so a threshold of 1 needs two calls in a row with the same
    // index.
    ++m_feedbackFrameCount;
  }
  if (index != m_lastSpokenObject) m_bOtherObjectSeen = true;

  if (!m_env.soundOn() || (file.empty() && phrase.empty()) ||
      m_feedbackFrameCount < settings.RecognitionSequentialFramesThreshold) {
    return;
  }
  const std::uint64_t now = m_env.clock.NowMs();
  if (index == m_lastSpokenObject) {
    // Negative intervals become 0 before the unsigned cast. With 10 s, a repeat at 10000 ms is
    // still refused and one at 10001 ms passes.
    const std::uint64_t interval = static_cast<std::uint64_t>(std::max(settings.RecognitionRepeatInterval, 0)) * 1000;
    if (now - m_lastSpokenTime <= interval) return;
    if (settings.RecognitionNewObjectBeforeRepeat != 0 && !m_bOtherObjectSeen) return;
  }
  if (m_env.busy() && settings.SoundInterrupt != 0) m_env.stop();
  if (m_env.busy()) return;
  m_env.play(file, phrase, settings.SoundTTSVoice);
  m_lastSpokenObject = index;
  m_bOtherObjectSeen = false;
  m_lastSpokenTime = now;
}

void CSoundFeedback::TrySound(const std::string& file, const std::string& phrase) {
  if (!m_env.soundOn()) {
    const app::PromptAnswer answer = m_env.prompts.MessageBox(
        {kSoundMutedText, app::PromptIcon::Question, app::PromptButtons::YesNo, 0, {}});
    if (answer == app::PromptAnswer::Yes && m_env.switchSoundOn) m_env.switchSoundOn();
    // Asked again, because the answer may be No or the switch may not have worked.
    if (!m_env.soundOn()) return;
  }
  if (m_env.sendPlayToRobot && m_env.sendPlayToRobot(file + "\n" + phrase)) return;
  const SoundPageSettings settings = m_env.settings ? m_env.settings() : SoundPageSettings();
  m_env.play(file, phrase, settings.SoundTTSVoice);
}

}  // namespace orvo::behaviors
