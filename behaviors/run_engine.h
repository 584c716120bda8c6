#pragma once
// CRunEngine: decides when a behaviour of the set fires and starts its actions. Driven by the
// vision thread's frames (object, colour and motion detections), the main window's
// once-a-second step (sequencing and completion), the Try It, Run and Stop buttons, and later
// by speech, time and email triggers and a remote-control peer. It also rebuilds the colour and
// motion target lists that tell the vision thread what to look for.
//
// Run states (the behaviour set holds the state; its editor's enable rules follow it):
//   stopped -> trying (Try It) -> stopped when the tried behaviour's actions are done, or at
//   once when it started nothing; stopped -> running (Run) -> stopped by Stop or when no armed
//   slot is left. While running, one behaviour at a time is current; nothing else triggers
//   until its started actions are done.
//
// Re-triggering: a slot fires again only with AllowRerun set and Holdoff seconds after its last
// trigger; a slot without AllowRerun fires once per Run and is disarmed when done. In one frame
// the highest-numbered matching slot wins. Only armed slots (a complete trigger and a complete
// action) match while running. A behaviour whose motion was refused at its start, or whose
// started action ended with result 0, has failed: the behaviour sequenced after it does not
// follow.
//
// GUI thread only.

#include <array>
#include <ctime>
#include <span>
#include <string>

#include "app/camera/detection_event.h"
#include "app/camera/detection_lines.h"
#include "app/dialog/prompts.h"
#include "behaviors/behavior_motion.h"
#include "behaviors/behavior_set.h"
#include "behaviors/run_engine_seams.h"
#include "platform/clock.h"

namespace orvo::app {
class BehaviorWindow;
class CObjectLibrary;
}  // namespace orvo::app

namespace orvo::behaviors {

inline constexpr const char* kNoActionsText = "%s does not specify any actions\nor the actions are all incomplete.";
inline constexpr const char* kNothingArmedText =
    "There are no behaviors which contain both a\ntriggering event and an action to complete (or\nthe information "
    "is incomplete).";
inline constexpr const char* kBehaviorsCompletedText = "The behaviors have all completed.";
// The file a set travels in to the peer, in the program's folder.
inline constexpr const char* kSendBehaviorsFile = "$s-temp$.rbt";
// Photo and video file names must be shorter than this; the message names kNamedPathLimit.
inline constexpr std::size_t kRecordFileNameLimit = 252;
inline constexpr int kNamedPathLimit = 260;

struct RunEngineEnvironment {
  CBehaviorSet& behaviors;
  app::Prompts& prompts;
  const platform::WallClock& clock;
  RunEngineVision& vision;
  // The object library the object events name (null: none) and the distance of an entry for an
  // outline's squared diagonal.
  const app::CObjectLibrary* library = nullptr;
  app::DistanceEstimate distance;
  // An object is being deleted from the library (object events then match nothing).
  std::function<bool()> libraryChanging;
  // The recognition button, and the recognition the running behaviours require.
  std::function<bool()> recognitionOn;
  std::function<void(bool)> setRecognitionRequired;
};

class CRunEngine {
 public:
  // `motion` may be null (no robot): no motion is ever started. `remote` may be null: not
  // connected. `services` null (an engine tested alone): nothing is built, which is logged.
  CRunEngine(RunEngineEnvironment environment, BehaviorMotion* motion, RunEngineServices* services,
             RunEngineRemote* remote);
  CRunEngine(const CRunEngine&) = delete;
  CRunEngine& operator=(const CRunEngine&) = delete;

  // The main window, once it exists (remote-control mode, program folder).
  void AttachWindow(app::BehaviorWindow* window) { m_window = window; }

  // --- Re-trigger rule and execution ---
  bool CanTrigger(int slot, std::time_t now) const;
  bool RecordTrigger(int slot, std::time_t now);
  // Starts the slot's actions (now = 0: Try It or a time trigger, nothing recorded).
  void ExecuteBehavior(int slot, std::time_t now);
  // Arms every slot with a complete trigger (besides a sequence) and a complete action and
  // forgets the trigger times; true when any slot is armed.
  bool ArmBehaviors();
  // The slot fires no more in this run (a time trigger's last firing).
  void Disarm(int slot);

  // --- Per frame and per second ---
  // The matching of one vision frame's detections (the display steps are the frame handler's).
  void OnVisionFrame(std::span<const app::DetectionEvent> events);
  // The end of the current behaviour and the next one in its sequence.
  void UpdateBehaviorSequence();
  // When no slot is left armed: Stop and "The behaviors have all completed.".
  void CheckBehaviorsCompleted();
  // The application became active (true) or inactive: a completion message waiting for the
  // window is shown now.
  void OnActivateApp(bool active);

  // --- Speech and sound-level triggers (while running) ---
  // Recognised speech: the highest armed slot whose phrase occurs in the text (letter case
  // ignored) fires.
  void OnSpeechRecognized(const std::string& text);
  // A sound level in percent: level / 14 above a slot's SoundLevel fires the highest such slot.
  void OnSoundLevel(int level);

  // --- Commands ---
  void OnTryIt();  // 1009
  void OnRun();    // 1010
  void OnStop();   // 1011
  void TryBehavior();
  void RunBehaviors();
  void StopBehaviors();
  // Sends the set to a connected peer (and Run or Try It); true at once without a peer.
  bool SendBehaviorsToRemote(bool run);

  // --- Target lists ---
  // `textInterfaceRecord`: the text interface's own record while its client is logged in.
  void UpdateColorTargets(const CBehavior* textInterfaceRecord);
  void UpdateMotionTargets();

  // --- State ---
  int RunState() const { return m_env.behaviors.RunState(); }
  int CurrentBehavior() const { return m_currentBehavior; }
  bool HasCurrentBehavior() const { return m_currentBehavior != -1; }
  bool IsArmed(int slot) const { return m_bArmed.at(static_cast<std::size_t>(slot)); }
  std::time_t LastTriggered(int slot) const { return m_lastTriggered.at(static_cast<std::size_t>(slot)); }
  bool CompletedMessagePending() const { return m_bCompletedMessagePending; }
  // This PC is a robot and a controlling PC is logged in (its problems are logged, not shown).
  bool ControllerConnected() const { return m_remote->ControllerConnected(); }
  // The wall clock's reading as seconds since 1970 (UTC).
  std::time_t Now() const;

 private:
  CBehavior& Record(int slot) { return m_env.behaviors.Behavior(slot); }
  // The six actions in the engine's order: sound, motion, email queue, run program, photo,
  // video (null where not built).
  std::array<CAction*, 6> Actions() const;
  void SetRunState(int state);
  bool IsRemoteClient() const;
  bool Suspended() const { return m_remote->ApiClientLoggedIn(); }
  void ShowBehaviorsCompleted();
  app::ColorTarget MakeColorTarget(int colour, const CBehavior& record, int slot) const;
  void MatchObject(const app::DetectionEvent& event, std::time_t now, bool& firstObject, int& best);

  RunEngineEnvironment m_env;
  BehaviorMotion* m_motion;
  RunEngineServices* m_services;
  RunEngineRemote* m_remote;
  app::BehaviorWindow* m_window = nullptr;

  std::array<bool, kBehaviorCount> m_bArmed{};
  std::array<std::time_t, kBehaviorCount> m_lastTriggered{};
  int m_currentBehavior = -1;
  // The current behaviour's motion was refused at its start: it counts as failed.
  bool m_bMotionRefused = false;
  bool m_bCompletedMessagePending = false;
  bool m_bAppActive = true;
};

}  // namespace orvo::behaviors
