// The run engine's speech and sound-level triggers. Only slots armed for this run match (a slot
// whose trigger or action is incomplete, or that was disarmed after running, never fires).

#include <algorithm>
#include <cctype>

#include "app/app_log.h"
#include "behaviors/run_engine.h"

namespace orvo::behaviors {
namespace {

constexpr int kSoundLevelStep = 14;  // percent per step of SoundLevel

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

void CRunEngine::OnSpeechRecognized(const std::string& text) {
  if (RunState() != kRunRunning) return;
  // Has to come before the check below: it can end a current behaviour whose actions are done,
  // which frees this trigger to fire, and it can start the next in the sequence, which blocks it.
  UpdateBehaviorSequence();
  if (m_currentBehavior != -1) return;
  const std::time_t now = Now();
  const std::string heard = Lower(text);
  // Keeps the recognized text to one log line per call, written only when some slot could fire on
  // it.
  bool logged = false;
  int best = -1;
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    const CBehavior& record = Record(slot);
    if (record.ConditionSound == 0 || record.SoundRecognize.empty() || !IsArmed(slot) || !CanTrigger(slot, now)) {
      continue;
    }
    if (!logged) {
      app::LogPrintf("Recognized speech '%s'", text.c_str());
      logged = true;
    }
    const std::string phrase = Lower(record.SoundRecognize);
    if (heard.find(phrase) != std::string::npos) {
      app::LogPrintf("Speech matches '%s' in %s", phrase.c_str(), record.GetDisplayName().c_str());
      // A later match overwrites an earlier one, so the highest slot wins. Nothing starts until
      // the loop ends.
      best = slot;
    }
  }
  if (best != -1) ExecuteBehavior(best, now);
}

void CRunEngine::OnSoundLevel(int level) {
  if (RunState() != kRunRunning) return;
  UpdateBehaviorSequence();
  if (m_currentBehavior != -1) return;
  const std::time_t now = Now();
  const int step = level / kSoundLevelStep;
  int best = -1;
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    const CBehavior& record = Record(slot);
    // The comparison is strict on whole steps: level 45 gives step 3, which fires a SoundLevel of
    // 2 but not of 3. A SoundLevel of -1 never matches.
    if (record.ConditionSound == 0 || record.SoundLevel == -1 || step <= record.SoundLevel || !IsArmed(slot) ||
        !CanTrigger(slot, now)) {
      continue;
    }
    app::LogPrintf("Sound level %d, matches %s", step, record.GetDisplayName().c_str());
    best = slot;
  }
  if (best != -1) ExecuteBehavior(best, now);
}

}  // namespace orvo::behaviors
