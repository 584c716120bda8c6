/*
 * Runs behaviours one at a time. OnRun arms the slots and starts what their conditions need;
 * OnVisionFrame picks a matching slot and ExecuteBehavior starts its actions. On later frames
 * UpdateBehaviorSequence waits for those actions, then goes on to a follower or tests whether the
 * run is over. m_currentBehavior ties this together: -1 means free to trigger, any other value
 * blocks new matches from vision. The colour and motion lists depend on it, on the run state and
 * on the armed flags, so they are rebuilt after these change.
 */
#include "behaviors/run_engine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/app_log.h"
#include "app/main_window/main_window_parts.h"
#include "app/objects/object_library.h"
#include "behaviors/behavior_file.h"
#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "behaviors/message_text.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "robot/robot.h"

namespace orvo::behaviors {
namespace {

constexpr std::size_t kLaunchNameLimit = 460;

RunEngineServices& NoServices() {
  static RunEngineServices none;
  return none;
}
RunEngineRemote& NoRemote() {
  static RunEngineRemote none;
  return none;
}

// RecordType -1 counts as no recording, so its mail setting is then ignored.
bool SendsEmail(const CBehavior& b) {
  return b.ActionSend != 0 || (b.ActionRecord != 0 && b.RecordType != -1 && b.RecordSendEmail != 0);
}

bool MovesTowardObject(const CBehavior& b) {
  return b.ActionMove != 0 && (b.MoveType == MOVE_ROTATE_TOWARD || b.MoveType == MOVE_DRIVE_TOWARD) &&
         !b.MoveTowardObjectName.empty();
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kBehaviorCount; }

}  // namespace

// --- The engine ------------------------------------------------------------------------------

CRunEngine::CRunEngine(RunEngineEnvironment environment, BehaviorMotion* motion, RunEngineServices* services,
                       RunEngineRemote* remote)
    : m_env(std::move(environment)), m_motion(motion), m_services(services != nullptr ? services : &NoServices()),
      m_remote(remote != nullptr ? remote : &NoRemote()) {}

// Entries can be null, so each loop over them tests the pointer first.
std::array<CAction*, 6> CRunEngine::Actions() const {
  return {m_services->SoundAction(), m_motion,           m_services->EmailQueueAction(),
          m_services->RunProgramAction(), m_services->PhotoAction(), m_services->VideoAction()};
}

// Takes the zone offset off the local time to get UTC seconds: 12:00 at an offset of 120 minutes
// loses 7,200,000 ms and becomes 10:00. Trigger times are kept in this form, so a change of the
// offset does not shift hold-offs.
std::time_t CRunEngine::Now() const {
  const platform::LocalTime local = m_env.clock.Now();
  const std::int64_t utcMs = platform::EpochMsFromLocalTime(local) - std::int64_t{local.utcOffsetMinutes} * 60'000;
  return static_cast<std::time_t>(utcMs / 1000);
}

void CRunEngine::SetRunState(int state) {
  m_env.behaviors.SetRunState(state);
  m_env.behaviors.UpdateBehaviorControls();
}

bool CRunEngine::IsRemoteClient() const { return m_window != nullptr && m_window->RCType() == app::kRCTypeRemoteClient; }

// --- Re-trigger rule ---------------------------------------------------------------------------

bool CRunEngine::CanTrigger(int slot, std::time_t now) const {
  if (!ValidSlot(slot)) return false;
  const std::time_t last = LastTriggered(slot);
  // ArmBehaviors sets the times to 0, so 0 means not triggered since then, and neither AllowRerun
  // nor the hold-off applies.
  if (last == 0) return true;
  const CBehavior& record = m_env.behaviors.Behavior(slot);
  if (record.AllowRerun == 0) return false;
  // The hold-off is in seconds and its end is included: triggered at 1000 with a hold-off of 30,
  // the slot is free again from 1030.
  return now >= last + record.Holdoff;
}

// Notes the time only for a real run. A try passes 0 and so leaves the slot's hold-off untouched.
bool CRunEngine::RecordTrigger(int slot, std::time_t now) {
  const CBehavior& record = Record(slot);
  const std::string name = record.GetDisplayName();
  if (now != 0 && RunState() == kRunRunning) {
    m_lastTriggered[static_cast<std::size_t>(slot)] = now;
    if (record.AllowRerun != 0) {
      const int offset = m_env.clock.Now().utcOffsetMinutes;
      // The reverse of Now: the offset is added again to show the end of the hold-off in local
      // time.
      const platform::LocalTime at = platform::LocalTimeFromEpochMs(
          (static_cast<std::int64_t>(now) + record.Holdoff) * 1000 + std::int64_t{offset} * 60'000, offset);
      app::LogPrintf("Triggering %s; it may be re-triggered starting at %02d/%02d/%02d %02d:%02d:%02d", name.c_str(),
                     at.month, at.day, at.year - 2000, at.hour, at.minute, at.second);
    } else {
      app::LogPrintf("Triggering %s; it will not be allowed to be re-triggered", name.c_str());
    }
  } else {
    app::LogPrintf("Triggering %s", name.c_str());
  }
  return true;
}

// --- Execution -----------------------------------------------------------------------------

void CRunEngine::ExecuteBehavior(int slot, std::time_t now) {
  // The run state must have left kRunStopped before this is called, or nothing starts.
  // m_currentBehavior is set below only by an action that got going or a move that was attempted;
  // if it is still -1 afterwards, callers take it that nothing runs.
  if (Suspended() || RunState() == kRunStopped || !ValidSlot(slot)) return;
  RecordTrigger(slot, now);
  // UpdateBehaviorSequence waits for, and judges, the actions marked as started; marks left from
  // an earlier behaviour would be counted with this one's.
  for (CAction* action : Actions()) {
    if (action != nullptr) action->ClearStarted();
  }
  m_bMotionRefused = false;
  CBehavior& record = Record(slot);
  const int actions = record.ValidateActions(kAllItems, true);

  if ((actions & ACTION_PLAY) != 0 && m_services->PlaySound(record)) m_currentBehavior = slot;

  if ((actions & ACTION_MOVE) != 0 && m_motion != nullptr) {
    const int status =
        m_motion->StartBehaviorMotion(record, m_env.vision.FrameWidth(), m_env.vision.FrameHeight());
    // Set even when the move is refused. The behaviour then ends through the usual path, and the
    // refusal flag keeps a follower from starting.
    m_currentBehavior = slot;
    m_bMotionRefused = status != robot::RS_SUCCESS;
  }

  if ((actions & ACTION_SEND) != 0) {
    if (!m_services->OutgoingEmailConfigured()) {
      app::LogPrintf("Cannot send message, outgoing email is not fully configured");
    } else if (!record.SendTo.empty()) {
      app::LogPrintf("Queueing email to '%s', subject '%s'", record.SendTo.c_str(), record.SendSubject.c_str());
      m_services->QueueEmail(record.SendTo, record.SendSubject, record.SendBody);
      m_currentBehavior = slot;
    }
  }

  // Stays false when the photo or video did not start, so queued mail is then sent at once instead
  // of waiting for a recording.
  bool recording = false;
  if ((actions & ACTION_RECORD) != 0 && (record.RecordType == RECORD_PHOTO || record.RecordType == RECORD_VIDEO)) {
    const bool photo = record.RecordType == RECORD_PHOTO;
    app::LogPrintf(photo ? "Taking a photo" : "Recording video");
    if (record.RecordFileName.size() >= kRecordFileNameLimit) {
      app::LogPrintf("Taking %s failed because %s file name too long, must be less than %d characters.",
                     photo ? "photo" : "video", photo ? "photo" : "video", kNamedPathLimit);
    } else if (photo ? m_services->TakePhoto(slot) : m_services->RecordVideo(slot)) {
      m_currentBehavior = slot;
      recording = true;
    }
  }

  if ((actions & ACTION_RUN) != 0 && !record.RunFileName.empty()) {
    std::string shown = record.RunFileName;
    // Shortened for the log only: a name of 500 characters shows its first 460 and "...", while
    // the full name is launched.
    if (shown.size() >= kLaunchNameLimit) shown = shown.substr(0, kLaunchNameLimit) + "...";
    app::LogPrintf("Launching '%s'", shown.c_str());
    if (m_services->LaunchProgram(record.RunFileName)) m_currentBehavior = slot;
  }

  // The lists now serve the running behaviour: at most the colour it moves toward, and no motion
  // targets.
  if (m_currentBehavior != -1) {
    UpdateColorTargets(nullptr);
    UpdateMotionTargets();
  }
  // Mail waits for a photo or video to attach; otherwise it goes now.
  if (!recording) m_services->SendQueuedEmailNow();
}

bool CRunEngine::ArmBehaviors() {
  bool any = false;
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    const CBehavior& record = Record(slot);
    m_lastTriggered[static_cast<std::size_t>(slot)] = 0;
    // A slot whose sole condition is to follow another is not armed. It can still run, because
    // UpdateBehaviorSequence does not ask for the armed flag; leaving it unarmed keeps it from
    // holding the run open.
    const int conditions = record.ValidateConditions(kAllItems, true) & ~CONDITION_SEQUENCE;
    const bool armed = conditions != 0 && record.ValidateActions(kAllItems, true) != 0;
    m_bArmed[static_cast<std::size_t>(slot)] = armed;
    // No early exit: every slot needs its flag and trigger time reset.
    any = any || armed;
  }
  return any;
}

void CRunEngine::Disarm(int slot) {
  if (ValidSlot(slot)) m_bArmed[static_cast<std::size_t>(slot)] = false;
}

// --- Per frame -----------------------------------------------------------------------------

void CRunEngine::MatchObject(const app::DetectionEvent& event, std::time_t now, bool& firstObject, int& best) {
  const app::CObjectLibrary* library = m_env.library;
  if (library == nullptr) return;
  // Event indexes count back from the end of the library: of 5 entries, index 0 is entry 4 and
  // index 4 is entry 0. An index outside the library gives a value out of range and is dropped.
  const std::int64_t index = static_cast<std::int64_t>(library->Count()) - event.Index() - 1;
  if (index < 0 || index >= library->Count()) return;
  const app::CObjectLibraryEntry* entry = library->GetEntry(static_cast<int>(index));
  if (entry == nullptr) return;

  const app::ObjectEventGeometry geometry = app::GeometryOf(event);
  float distance = 0.0f;
  if (geometry.squaredDiagonal > 0 && m_env.distance) {
    // The squared diagonal is 64 bits wide and is capped at INT_MAX, as the distance function is
    // given an int.
    distance = m_env.distance(entry, static_cast<int>(std::min<std::int64_t>(geometry.squaredDiagonal, INT_MAX)));
  }
  const double distanceCm = DistanceToCentimeters(distance, entry->m_distanceUnit, 0.0);
  const int cx = static_cast<int>(std::clamp<std::int64_t>(geometry.centreX, INT_MIN, INT_MAX));
  const int cy = static_cast<int>(std::clamp<std::int64_t>(geometry.centreY, INT_MIN, INT_MAX));

  if (m_remote->ApiClientLoggedIn() && m_remote->ApiSensesObjects()) {
    // Room for the name, four ints and any double.
    m_remote->SendApiEvent(platform::FormatC(entry->m_name.size() + 400, "object \"%s\" %d %d %d %d %3.1f",
                                             entry->m_name.c_str(), event.Matched(), event.Total(), cx, cy,
                                             distanceCm));
  }
  if (RunState() == kRunRunning && m_currentBehavior == -1) {
    // Only a higher slot can change the outcome, so the search starts at the best one so far; with
    // best at 3, slots 0 to 2 are passed over.
    for (int slot = std::max(best, 0); slot < kBehaviorCount; ++slot) {
      const CBehavior& record = Record(slot);
      if (record.ConditionSight == 0 || record.SightType != SIGHT_OBJECT || record.SightObjectName != entry->m_name ||
          geometry.percent < record.RecognitionConfidenceThreshold || !IsArmed(slot) || !CanTrigger(slot, now)) {
        continue;
      }
      app::LogPrintf("Saw object %s, matching %s", entry->m_name.c_str(), record.GetDisplayName().c_str());
      best = std::max(best, slot);
    }
  } else if (RunState() == kRunStopped && firstObject && m_env.recognitionOn && m_env.recognitionOn() &&
             !m_remote->ApiClientLoggedIn()) {
    m_services->PlayObjectFeedback(static_cast<int>(index), *entry);
  }
  // Done in every run state, so a behaviour already moving toward this object keeps getting its
  // position and distance.
  if (m_motion != nullptr) m_motion->UpdateObjectTarget(entry->m_name.c_str(), cx, m_env.vision.FrameWidth(), distanceCm);
  firstObject = false;
}

void CRunEngine::OnVisionFrame(std::span<const app::DetectionEvent> events) {
  // Comes before the events, so a behaviour that has just finished frees the engine for this same
  // frame. If a follower starts here, the events below find the engine busy.
  UpdateBehaviorSequence();
  // The highest matching slot wins: if slots 2 and 5 match in one frame, 5 runs. Slot 2 is not
  // recorded as triggered, so its hold-off does not begin.
  int best = -1;
  const std::time_t now = Now();
  bool firstObject = true;
  const bool libraryChanging = m_env.libraryChanging && m_env.libraryChanging();
  for (const app::DetectionEvent& event : events) {
    if (event.Type() == app::kDetectObject) {
      // While an object is deleted from the library, object events match nothing.
      if (!libraryChanging) MatchObject(event, now, firstObject, best);
      continue;
    }
    if (event.Type() != app::kDetectColor && event.Type() != app::kDetectMotion) continue;
    const int slot = event.Index();
    // Targets made for movement carry slot -1, which ValidSlot rejects, so they cannot trigger a
    // behaviour.
    if (!ValidSlot(slot) || RunState() != kRunRunning || m_currentBehavior != -1 || Suspended() ||
        !IsArmed(slot) || !CanTrigger(slot, now)) {
      continue;
    }
    const std::string name = Record(slot).GetDisplayName();
    if (event.Type() == app::kDetectColor) {
      app::LogPrintf("Matched %s's color", name.c_str());
    } else {
      app::LogPrintf("Detected motion matching %s", name.c_str());
    }
    best = std::max(best, slot);
  }
  if (best != -1) ExecuteBehavior(best, now);
}

// --- Sequencing and completion ----------------------------------------------------------------

void CRunEngine::UpdateBehaviorSequence() {
  if (Suspended() || RunState() == kRunStopped || m_currentBehavior == -1) return;
  const std::array<CAction*, 6> actions = Actions();
  for (CAction* action : actions) {
    // One started action still under way keeps the whole behaviour current; actions that were not
    // started do not count.
    if (action != nullptr && action->WasStarted() && !action->IsDone()) return;
  }
  if (m_services->HandOnFinishedVideo()) return;  // the mail it started is waited for next time

  const int finished = m_currentBehavior;
  const CBehavior& record = Record(finished);
  app::LogPrintf("%s is done", record.GetDisplayName().c_str());
  // Cleared before the target lists are rebuilt, as both of them read it.
  m_currentBehavior = -1;

  // The end of a try: no follower is started and no slot is disarmed. The state goes back to
  // stopped and the recognition request is withdrawn.
  if (RunState() != kRunRunning) {
    UpdateColorTargets(nullptr);
    if (m_remote->ControllerConnected()) {
      m_remote->SendTryItDone();
      m_remote->DisarmWatchdog();
    }
    SetRunState(kRunStopped);
    if (m_env.setRecognitionRequired) m_env.setRecognitionRequired(false);
    m_services->EndTriedEmail();
    return;
  }

  // A behaviour that may not run again gives up its armed flag here, which lets
  // CheckBehaviorsCompleted find the run finished in the end.
  if (record.AllowRerun == 0) m_bArmed[static_cast<std::size_t>(finished)] = false;
  UpdateColorTargets(nullptr);
  UpdateMotionTargets();

  // One started action with result 0, or a refused move, is enough to break the chain.
  bool succeeded = !m_bMotionRefused;
  for (CAction* action : actions) {
    if (action != nullptr && action->WasStarted() && action->GetResult() == 0) succeeded = false;
  }
  if (succeeded) {
    for (int slot = 0; slot < kBehaviorCount; ++slot) {
      const CBehavior& next = Record(slot);
      if (next.ConditionSequence == 0 || next.SequenceAfter != finished) continue;
      const std::time_t now = Now();
      // A follower still in its hold-off ends the search too; later slots are not tried in its
      // place.
      if (CanTrigger(slot, now)) {
        app::LogPrintf("Next in sequence is %s", next.GetDisplayName().c_str());
        ExecuteBehavior(slot, now);
      }
      break;  // only the lowest such slot is considered
    }
  }

  // Still -1 when no follower started anything. Scheduled time triggers are then looked at first;
  // without them the run may be over.
  if (m_currentBehavior == -1) {
    if (m_services->TimeTriggersScheduled()) {
      m_services->CheckTimeTriggers();
    } else {
      CheckBehaviorsCompleted();
    }
  }
}

void CRunEngine::CheckBehaviorsCompleted() {
  if (m_services->OutgoingEmailPending()) return;
  // A slot with AllowRerun set is not disarmed when it finishes, so it keeps the run going until
  // it is stopped or disarmed from elsewhere.
  if (std::any_of(m_bArmed.begin(), m_bArmed.end(), [](bool armed) { return armed; })) return;
  // Stops first, so the run state is already stopped when the message goes out. The message takes
  // one way only: to the controller, to the user now, or to the user once the application is
  // active again.
  StopBehaviors();
  if (m_remote->ControllerConnected()) {
    m_remote->SendBehaviorsCompleted();
  } else if (m_bAppActive) {
    ShowBehaviorsCompleted();
  } else {
    m_bCompletedMessagePending = true;
  }
}

void CRunEngine::ShowBehaviorsCompleted() {
  m_env.prompts.Notify(kBehaviorsCompletedText, app::PromptIcon::Information);
}

void CRunEngine::OnActivateApp(bool active) {
  m_bAppActive = active;
  if (active && m_bCompletedMessagePending) {
    // Lowered before the prompt, so an activation that arrives while it is shown does not bring up
    // a second one.
    m_bCompletedMessagePending = false;
    ShowBehaviorsCompleted();
  }
}

// --- Commands ------------------------------------------------------------------------------

void CRunEngine::OnTryIt() {
  m_env.behaviors.StoreSelected();
  const int selected = m_env.behaviors.SelectedBehavior();
  if (!ValidSlot(selected)) return;
  const CBehavior& record = Record(selected);
  if (record.ValidateActions(kAllItems, true) == 0) {
    m_env.prompts.Notify(Format(kNoActionsText, record.GetDisplayName()));
    return;
  }
  // Also true when there is no connection, so a local try goes ahead; false means that writing or
  // sending the file failed.
  if (SendBehaviorsToRemote(false)) TryBehavior();
}

void CRunEngine::TryBehavior() {
  // A remote client only takes on the state; it starts no actions of its own.
  if (IsRemoteClient()) {
    SetRunState(kRunTryingRemote);
    return;
  }
  const int selected = m_env.behaviors.SelectedBehavior();
  if (!ValidSlot(selected)) return;
  const CBehavior& record = Record(selected);
  if (SendsEmail(record)) m_services->StartEmail(true, false);
  if (MovesTowardObject(record) && m_env.setRecognitionRequired) m_env.setRecognitionRequired(true);
  app::LogPrintf("Trying %s", record.GetDisplayName().c_str());
  // Must come before ExecuteBehavior, which does nothing while the state is stopped.
  SetRunState(kRunTrying);
  ExecuteBehavior(selected, 0);
  // UpdateBehaviorSequence returns early while no behaviour is current, so a try that started
  // nothing would otherwise stay in the trying state.
  if (m_currentBehavior == -1) StopBehaviors();
  m_env.behaviors.UpdateBehaviorControls();
}

void CRunEngine::OnRun() {
  m_env.behaviors.StoreSelected();
  // Armed before sending, so a set with nothing to trigger is turned down here and never sent.
  if (!ArmBehaviors()) {
    m_env.prompts.Notify(kNothingArmedText);
    return;
  }
  if (SendBehaviorsToRemote(true)) RunBehaviors();
}

void CRunEngine::RunBehaviors() {
  app::LogPrintf("Start running behaviors");
  const bool client = IsRemoteClient();
  bool speech = false, soundLevel = false, incoming = false, outgoing = false, recognition = false;
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    const CBehavior& b = Record(slot);
    if (b.ConditionSound != 0 && !b.SoundRecognize.empty()) speech = true;
    // A remote client collects the need for speech only; sound level, email, recognition and time
    // triggers are passed over.
    if (client) continue;
    if (b.ConditionSound != 0 && b.SoundLevel != -1) soundLevel = true;
    if (b.ConditionReceive != 0) incoming = true;
    if (SendsEmail(b)) outgoing = true;
    // Recognition is needed both to trigger on an object and to move toward one, even if the
    // trigger itself is something else.
    if ((b.ConditionSight != 0 && b.SightType == SIGHT_OBJECT && !b.SightObjectName.empty()) || MovesTowardObject(b)) {
      recognition = true;
    }
    if (IsArmed(slot) && b.ConditionTime != 0) m_services->ScheduleTimeTrigger(b);
  }
  if (recognition && m_env.setRecognitionRequired) m_env.setRecognitionRequired(true);
  if (!client && (incoming || outgoing)) m_services->StartEmail(outgoing, incoming);
  if (speech || soundLevel) m_services->StartSpeechRecognition(speech, soundLevel);
  // Comes before the lists are rebuilt: motion targets exist only in the running state, and
  // colours are limited to armed slots only there.
  SetRunState(kRunRunning);
  // The armed colours, whatever the list held while stopped (the editor does not rebuild it on
  // every change).
  UpdateColorTargets(nullptr);
  UpdateMotionTargets();
}

void CRunEngine::OnStop() {
  StopBehaviors();
  // Each side tells the other: a client asks whether it is connected to the robot, otherwise a
  // connected controller is told.
  if (IsRemoteClient() ? m_remote->ConnectedToRobot() : m_remote->ControllerConnected()) m_remote->SendStop();
}

// Brings the engine back to its idle state from any other, and may be called when already stopped;
// only the log line depends on the old state. The armed flags are left as they are, and
// ArmBehaviors sets them afresh for the next run.
void CRunEngine::StopBehaviors() {
  m_remote->DisarmWatchdog();
  for (CAction* action : Actions()) {
    if (action == nullptr) continue;
    action->Stop();
    action->ClearStarted();
  }
  m_services->ForgetFinishedVideo();
  m_currentBehavior = -1;
  m_bMotionRefused = false;
  m_services->StopSpeechRecognition();
  if (RunState() != kRunStopped) app::LogPrintf("Stop running behaviors");
  SetRunState(kRunStopped);
  if (m_env.setRecognitionRequired) m_env.setRecognitionRequired(false);
  m_services->StopEmail();
  m_services->ClearTimeTriggers();
  // With the state stopped and no current behaviour, this lists the colour of every sight
  // condition, while the motion list becomes empty.
  UpdateColorTargets(nullptr);
  UpdateMotionTargets();
}

bool CRunEngine::SendBehaviorsToRemote(bool run) {
  const bool toRobot = IsRemoteClient() && m_remote->ConnectedToRobot();
  // Nobody to send to counts as success, so the caller carries on locally.
  if (!toRobot && !m_remote->ControllerConnected()) return true;
  const std::string folder = m_window != nullptr ? m_window->ProgramFolder() : std::string();
  const std::string path = folder + kSendBehaviorsFile;
  std::vector<CBehavior> records(kBehaviorCount);
  for (int slot = 0; slot < kBehaviorCount; ++slot) records[static_cast<std::size_t>(slot)] = Record(slot);
  bool sent = false;
  if (WriteBehaviorFile(path, records, m_env.behaviors.ActiveFieldsOnly())) {
    sent = m_remote->SendBehaviors(path, run, m_env.behaviors.SelectedBehavior());
  }
  std::error_code error;
  // Removed whether or not sending worked, so SendBehaviors must be done with the file when it
  // returns. The error code form keeps a failed removal from throwing.
  std::filesystem::remove(platform::NativePath(path), error);
  return sent;
}

// --- Target lists ----------------------------------------------------------------------------

app::ColorTarget CRunEngine::MakeColorTarget(int colour, const CBehavior& record, int slot) const {
  // Computed in 64 bits: a file's percentage may be any integer.
  const std::int64_t pixels = std::int64_t{m_env.vision.FrameWidth()} * m_env.vision.FrameHeight() *
                              record.RecognitionColorPercentage / 100;
  app::ColorTarget target;
  target.colour = static_cast<vision::ColorRef>(colour);
  // 5 percent of a 640x480 frame is 307200 * 5 / 100 = 15360 pixels. A negative percentage ends up
  // as 0 and a huge one as INT_MAX.
  target.minPixels = static_cast<int>(std::clamp<std::int64_t>(pixels, 0, INT_MAX));
  target.tolerance = record.RecognitionColorTolerance;
  target.slot = slot;
  return target;
}

// The list has one source at a time. A logged-in API client allows only the colour of the passed
// record, a remote client gets an empty list, a current behaviour gives the colour it moves
// toward, and otherwise the sight conditions count.
void CRunEngine::UpdateColorTargets(const CBehavior* textInterfaceRecord) {
  std::vector<app::ColorTarget> targets;
  const bool apiClient = m_remote->ApiClientLoggedIn();
  if (apiClient) {
    const CBehavior* r = textInterfaceRecord;
    if (r != nullptr && r->ActionMove != 0 && r->MoveTowardColor != -1) {
      targets.push_back(MakeColorTarget(r->MoveTowardColor, *r, -1));
    }
  } else if (!IsRemoteClient()) {
    m_env.behaviors.StoreSelected();
    if (m_currentBehavior != -1) {
      const CBehavior& r = Record(m_currentBehavior);
      if (r.ActionMove != 0 && r.MoveTowardColor != -1) targets.push_back(MakeColorTarget(r.MoveTowardColor, r, -1));
    } else {
      const int state = RunState();
      for (int slot = 0; slot < kBehaviorCount; ++slot) {
        const CBehavior& r = Record(slot);
        if (r.ConditionSight == 0 || r.SightType != SIGHT_COLOR || r.SightColor == -1) continue;
        // Stopped lists every colour condition, running only the armed ones, and the trying states
        // none.
        if (state == kRunStopped || (state == kRunRunning && IsArmed(slot))) {
          targets.push_back(MakeColorTarget(r.SightColor, r, slot));
        }
      }
    }
  }
  // Set even when empty, so that old targets do not stay in force.
  m_env.vision.SetColorTargets(std::move(targets));
}

void CRunEngine::UpdateMotionTargets() {
  std::vector<app::MotionTarget> targets;
  // Motion is looked for only while the engine is running and free; in any other case the empty
  // list below switches it off.
  if (!IsRemoteClient() && !m_remote->ApiClientLoggedIn() && m_currentBehavior == -1 && RunState() == kRunRunning) {
    for (int slot = 0; slot < kBehaviorCount; ++slot) {
      const CBehavior& r = Record(slot);
      if (!IsArmed(slot) || r.ConditionSight == 0 || r.SightType != SIGHT_MOTION) continue;
      targets.push_back({r.RecognitionMotionTolerance, r.RecognitionMotionPercentage, slot});
    }
  }
  m_env.vision.SetMotionTargets(std::move(targets));
}

}  // namespace orvo::behaviors
