#pragma once
// CControlThread, the main window's control thread: the robot core's control step on a thread
// of its own every `control_interval` seconds of config.txt (robot::ControlLoop: absolute
// deadlines of the monotonic clock, a period of at least 1 ms, missed deadlines skipped), with
// the controller debug window beside it on the GUI thread. The window reads what the steps
// publish and queues its controller choice and parameter changes for the next step.
//
// Started once (the first start of vision). Ended by the main window's destruction
// (RequestQuitAndJoin), by this object's end, or by the process's exit, whichever comes first:
// the thread is asked to stop and joined, then the motors are switched off (velocity and motor
// command 0 on both boards, which are then released). The motors are switched off exactly once,
// also when no thread ever ran, since the robot core activated the boards when it was made.
//
// GUI thread, but for the end at the process's exit, which may come from any thread but the
// control thread itself.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/main_window/main_window_parts.h"
#include "robot/control_loop.h"

namespace orvo::robot {
class CRobot;
}

namespace orvo::app {

class CControlThread;

// The controller debug window as its thread sees it: made when the thread starts, destroyed
// before the thread is asked to stop. GUI thread.
class ControlThreadWindow {
 public:
  virtual ~ControlThreadWindow() = default;
  virtual void Create(CControlThread& thread) = 0;
  virtual void Destroy() = 0;
};

struct ControlThreadOptions {
  std::string configFile = "config.txt";  // its [control] control_interval
  robot::ControlTimer* timer = nullptr;   // null: the system's steady timer
  ControlThreadWindow* window = nullptr;  // null: no debug window
};

class CControlThread final : public ControlThreadPart {
 public:
  // `robot` is the robot core, made already (which activated the boards); it outlives this
  // object, as do the timer and the window of the options.
  explicit CControlThread(robot::CRobot& robot, ControlThreadOptions options = {});
  // Ends the thread when it runs, and switches the motors off when nothing did yet.
  ~CControlThread() override;
  CControlThread(const CControlThread&) = delete;
  CControlThread& operator=(const CControlThread&) = delete;

  // Reads the interval, tells the core, starts the steps, makes the debug window. Only the
  // first call does anything, and none after the end.
  void Start() override;
  // Destroys the debug window, stops the steps and waits for the thread without a time limit,
  // then switches the motors off. Any later call does nothing.
  void RequestQuitAndJoin() override;

  // Whether the steps write a report for the debug window (while it is shown).
  void SetReportWanted(bool wanted);

  robot::CRobot& Robot() const { return m_robot; }
  bool IsRunning() const;
  bool HasEnded() const;
  // The loop's period once started, else 0.
  std::chrono::milliseconds Period() const;
  std::uint64_t Steps() const;
  std::uint64_t Skipped() const;

 private:
  // Stops and joins the steps, then switches the motors off; once.
  void End();

  robot::CRobot& m_robot;
  const ControlThreadOptions m_options;
  mutable std::mutex m_lock;  // the state below; held while ending
  std::unique_ptr<robot::ControlLoop> m_loop;
  bool m_windowCreated = false;
  bool m_reportWanted = false;
  bool m_ended = false;
};

}  // namespace orvo::app
