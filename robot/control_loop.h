#pragma once
// A thread that runs the robot core's control step every control interval: each step gets a
// freshly zeroed state record and, while a report is wanted (the controller debug window is
// shown), a report text that the core publishes for GetControlReport.
//
// The steps keep to a fixed schedule; a step that overruns its period makes the missed periods
// be skipped, not run back to back. Start and Stop belong to the loop's owner; Stop (also run
// by the destructor) ends the thread and waits for it. Stopping does not switch the motors
// off: the owner calls CRobot::DeactivateHardware for that, after Stop (a step that finds the
// hardware inactive activates it again).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/event.h"

namespace orvo::robot {

class CRobot;

class ControlLoop {
 public:
  // The period of `intervalSeconds`, in whole milliseconds (truncated), at least 1 ms.
  ControlLoop(CRobot& robot, double intervalSeconds);
  ~ControlLoop();
  ControlLoop(const ControlLoop&) = delete;
  ControlLoop& operator=(const ControlLoop&) = delete;

  // config.txt [control] control_interval [s], 0.01 when missing.
  static double ConfiguredInterval(const std::string& configFile = "config.txt");

  // Tells the core the interval and starts the thread; false when it runs already or the
  // system gave no thread.
  bool Start();
  void Stop();

  void SetReportWanted(bool wanted) { m_reportWanted.store(wanted); }
  std::chrono::milliseconds Period() const { return m_period; }
  std::uint64_t Steps() const { return m_steps.load(); }

 private:
  void Run();

  CRobot& m_robot;
  const double m_interval;  // [s]
  const std::chrono::milliseconds m_period;
  platform::Event m_stop{platform::Event::Mode::Manual};
  std::atomic<bool> m_reportWanted{false};
  std::atomic<std::uint64_t> m_steps{0};
  std::thread m_thread;
};

}  // namespace orvo::robot
