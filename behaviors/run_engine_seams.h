#pragma once
// What the run engine needs of the parts around it, each as a narrow interface:
//   RunEngineVision      the vision camera's frame size and the two target lists it searches;
//   RunEngineServices    the actions and triggers that other subsystems build (sound, email,
//                        run program, photo, video, speech, time triggers);
//   RunEngineRemote      the remote-control link and the text interface.
// Neither the services nor the remote side have defaults: the program fills every one. An engine
// built without remote control is given CNoRemote, which is logged. GUI thread only, except where a list is handed to the vision thread.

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

// The actions and triggers of other subsystems; none of them has a default: the program
// provides each (CRunEngine's own stand-in answers "not built" when it gets none at all).
class RunEngineServices {
 public:
  virtual ~RunEngineServices() = default;

  // The five actions besides the motion action, in the engine's order: sound, email queue, run
  // program, photo, video. Null: that action is not built and is never started.
  virtual CAction* SoundAction() = 0;
  virtual CAction* EmailQueueAction() = 0;
  virtual CAction* RunProgramAction() = 0;
  virtual CAction* PhotoAction() = 0;
  virtual CAction* VideoAction() = 0;

  // Each returns true when it started its action for the record.
  virtual bool PlaySound(const CBehavior& record) = 0;
  virtual bool LaunchProgram(const std::string& commandLine) = 0;
  // The photo and the video get the slot: taking them later may advance the record's sequence
  // number, so they read and change the record in the set.
  virtual bool TakePhoto(int slot) = 0;
  virtual bool RecordVideo(int slot) = 0;
  // The feedback sound of the object at `index` of the object library, while stopped.
  virtual void PlayObjectFeedback(int index, const app::CObjectLibraryEntry& entry) = 0;
  // A finished recording still to be handed on: true when handing it on started sending mail.
  virtual bool HandOnFinishedVideo() = 0;
  // Stop: a finished recording not yet handed on is forgotten; the vision camera reopened when
  // it was handed to a recording.
  virtual void ForgetFinishedVideo() = 0;

  // Email. A message may carry one file of any kind (`attachment`: its path; empty: none).
  virtual bool OutgoingEmailConfigured() const = 0;
  virtual void QueueEmail(const std::string& to, const std::string& subject, const std::string& body,
                          const std::string& attachment) = 0;
  virtual void SendQueuedEmailNow() = 0;
  virtual bool OutgoingEmailPending() const = 0;
  virtual void StartEmail(bool outgoing, bool incoming) = 0;
  virtual void StopEmail() = 0;
  // A tried behaviour ended: email goes off, unless mail is still to be sent, which is kept and
  // sent in the background.
  virtual void EndTriedEmail() = 0;

  // Speech and sound-level triggers.
  virtual void StartSpeechRecognition(bool showResults, bool soundLevels) = 0;
  virtual void StopSpeechRecognition() = 0;

  // Time triggers. The record is a slot of the set (its m_slot).
  virtual void ScheduleTimeTrigger(const CBehavior& record) = 0;
  virtual bool TimeTriggersScheduled() const = 0;
  virtual void CheckTimeTriggers() = 0;
  virtual void ClearTimeTriggers() = 0;
};

// The remote-control link and the text interface; the program's remote control provides each.
class RunEngineRemote {
 public:
  virtual ~RunEngineRemote() = default;
  // This PC controls a robot and its connection is established.
  virtual bool ConnectedToRobot() const = 0;
  // This PC is a robot and a controlling PC is logged in.
  virtual bool ControllerConnected() const = 0;
  // The server's watchdog of a robot driven for a controller.
  virtual void DisarmWatchdog() = 0;
  // To the peer: the tried behaviour is done, the set has completed, Stop.
  virtual void SendTryItDone() = 0;
  virtual void SendBehaviorsCompleted() = 0;
  virtual void SendStop() = 0;
  // The behaviour file at `path`, then Run or Try It of `slot`; false when anything failed.
  virtual bool SendBehaviors(const std::string& path, bool run, int slot) = 0;

  // A program logged in to the text interface, whether it asked for object events, and an
  // event line for it.
  virtual bool ApiClientLoggedIn() const = 0;
  virtual bool ApiSensesObjects() const = 0;
  virtual void SendApiEvent(const std::string& line) = 0;
};

// The remote side of an engine built without remote control: no peer is connected, no client
// is logged in, nothing is sent.
class CNoRemote final : public RunEngineRemote {
 public:
  bool ConnectedToRobot() const override { return false; }
  bool ControllerConnected() const override { return false; }
  void DisarmWatchdog() override {}
  void SendTryItDone() override {}
  void SendBehaviorsCompleted() override {}
  void SendStop() override {}
  bool SendBehaviors(const std::string&, bool, int) override { return false; }
  bool ApiClientLoggedIn() const override { return false; }
  bool ApiSensesObjects() const override { return false; }
  void SendApiEvent(const std::string&) override {}
};

}  // namespace orvo::behaviors
