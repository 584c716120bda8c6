#pragma once
// What the run engine needs of the parts around it, each as a narrow interface:
//   RunEngineVision      the vision camera's frame size and the two target lists it searches;
//   RunEngineServices    the actions and triggers that other subsystems build (sound, email,
//                        run program, photo, video, speech, time triggers);
//   RunEngineRemote      the remote-control link and the text interface.
// The services and the remote side have defaults that mean "not there": nothing is started,
// nothing is configured, no peer is connected and no client is logged in. The run engine uses
// the defaults until the subsystem that fills a seam is built. GUI thread only, except where a
// list is handed to the vision thread.

#include <string>
#include <vector>

#include "app/camera/detection_event.h"

namespace orvo::app {
class CObjectLibraryEntry;
}

namespace orvo::behaviors {

class CAction;
class CBehavior;

class RunEngineVision {
 public:
  virtual ~RunEngineVision() = default;
  // The vision camera's frame size [pixels].
  virtual int FrameWidth() const = 0;
  virtual int FrameHeight() const = 0;
  // Replaces a list while holding that list's lock, so that the vision thread sees either the
  // old list or the new one whole.
  virtual void SetColorTargets(std::vector<app::ColorTarget> targets) = 0;
  // Also restarts the motion detector's frame count: detection begins again at the next frame.
  virtual void SetMotionTargets(std::vector<app::MotionTarget> targets) = 0;
};

// The actions and triggers of other subsystems. Every default: not built.
class RunEngineServices {
 public:
  virtual ~RunEngineServices() = default;

  // The five actions besides the motion action, in the engine's order: sound, email queue, run
  // program, photo, video. Null: that action is not built and is never started.
  virtual CAction* SoundAction() { return nullptr; }
  virtual CAction* EmailQueueAction() { return nullptr; }
  virtual CAction* RunProgramAction() { return nullptr; }
  virtual CAction* PhotoAction() { return nullptr; }
  virtual CAction* VideoAction() { return nullptr; }

  // Each returns true when it started its action for the record.
  virtual bool PlaySound(const CBehavior&) { return false; }
  virtual bool LaunchProgram(const std::string&) { return false; }
  // The photo and the video get the slot: taking them later may advance the record's sequence
  // number, so they read and change the record in the set.
  virtual bool TakePhoto(int slot) { (void)slot; return false; }
  virtual bool RecordVideo(int slot) { (void)slot; return false; }
  // The feedback sound of the object at `index` of the object library, while stopped.
  virtual void PlayObjectFeedback(int index, const app::CObjectLibraryEntry& entry) { (void)index, (void)entry; }
  // A finished recording still to be handed on: true when handing it on started sending mail.
  virtual bool HandOnFinishedVideo() { return false; }
  // Stop: a finished recording not yet handed on is forgotten; the vision camera reopened when
  // it was handed to a recording.
  virtual void ForgetFinishedVideo() {}

  // Email. A message may carry one file of any kind (`attachment`: its path; empty: none).
  virtual bool OutgoingEmailConfigured() const { return false; }
  virtual void QueueEmail(const std::string& to, const std::string& subject, const std::string& body,
                          const std::string& attachment = {}) {
    (void)to, (void)subject, (void)body, (void)attachment;
  }
  virtual void SendQueuedEmailNow() {}
  virtual bool OutgoingEmailPending() const { return false; }
  virtual void StartEmail(bool outgoing, bool incoming) { (void)outgoing, (void)incoming; }
  virtual void StopEmail() {}
  // A tried behaviour ended: email goes off, unless mail is still to be sent, which is kept and
  // sent in the background.
  virtual void EndTriedEmail() { StopEmail(); }

  // Speech and sound-level triggers.
  virtual void StartSpeechRecognition(bool showResults, bool soundLevels) { (void)showResults, (void)soundLevels; }
  virtual void StopSpeechRecognition() {}

  // Time triggers. The record is a slot of the set (its m_slot).
  virtual void ScheduleTimeTrigger(const CBehavior&) {}
  virtual bool TimeTriggersScheduled() const { return false; }
  virtual void CheckTimeTriggers() {}
  virtual void ClearTimeTriggers() {}
};

// The remote-control link and the text interface. Every default: not connected.
class RunEngineRemote {
 public:
  virtual ~RunEngineRemote() = default;
  // This PC controls a robot and its connection is established.
  virtual bool ConnectedToRobot() const { return false; }
  // This PC is a robot and a controlling PC is logged in.
  virtual bool ControllerConnected() const { return false; }
  // The server's watchdog of a robot driven for a controller.
  virtual void DisarmWatchdog() {}
  // To the peer: the tried behaviour is done, the set has completed, Stop.
  virtual void SendTryItDone() {}
  virtual void SendBehaviorsCompleted() {}
  virtual void SendStop() {}
  // The behaviour file at `path`, then Run or Try It of `slot`; false when anything failed.
  virtual bool SendBehaviors(const std::string& path, bool run, int slot) {
    (void)path, (void)run, (void)slot;
    return false;
  }

  // A program logged in to the text interface, whether it asked for object events, and an
  // event line for it.
  virtual bool ApiClientLoggedIn() const { return false; }
  virtual bool ApiSensesObjects() const { return false; }
  virtual void SendApiEvent(const std::string& line) { (void)line; }
};

}  // namespace orvo::behaviors
