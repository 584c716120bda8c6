#pragma once
// A thread that runs the robot core's control step every control interval: each step gets a
// freshly zeroed state record and, while a report is wanted (the controller debug window is
// shown), a report text that the core publishes for GetControlReport.
//
// Timing. The steps keep to absolute deadlines of the monotonic clock on a fixed grid (the
// start, then one period after another), so a late wake-up never shifts the later deadlines.
// When a step ends after one or more later deadlines have passed, those deadlines are skipped:
// the next step waits for the first deadline still ahead, steps never run back to back. The
// period is the interval in whole milliseconds (truncated), at least 1 ms.
//
// Start and Stop belong to the loop's owner; Stop (also run by the destructor) ends the thread
// and waits for it. Stopping does not switch the motors off: the owner calls
// CRobot::DeactivateHardware for that, after Stop (a step that finds the hardware inactive
// activates it again).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace orvo::robot {

class CRobot;

// The loop's time: a monotonic reading and a sleep until an absolute deadline, which Cancel
// cuts short. The steady timer is the system's; tests drive one of their own.
class ControlTimer {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~ControlTimer() = default;
  virtual Clock::time_point Now() const = 0;
  // Sleeps until `deadline` (at once when it has passed); false, at once or as soon as Cancel
  // is called, once the timer is cancelled.
  virtual bool SleepUntil(Clock::time_point deadline) = 0;
  // Ends the current sleep and makes every later one fail; any thread.
  virtual void Cancel() = 0;
  // Undoes Cancel, for a loop that starts again.
  virtual void Restart() = 0;
};

class SteadyControlTimer final : public ControlTimer {
 public:
  Clock::time_point Now() const override { return Clock::now(); }
  bool SleepUntil(Clock::time_point deadline) override;
  void Cancel() override;
  void Restart() override;

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_cancelled = false;
};

// The deadline grid of the loop.
class ControlSchedule {
 public:
  using TimePoint = ControlTimer::Clock::time_point;
  using Duration = ControlTimer::Clock::duration;

  explicit ControlSchedule(Duration period) : m_period(period) {}

  // The first deadline.
  void Begin(TimePoint first) { m_deadline = first; }
  TimePoint Deadline() const { return m_deadline; }
  // After a step that ended at `now`: the next deadline on the grid, leaving out every one
  // that has passed by `now`. The number left out.
  std::uint64_t Advance(TimePoint now);

 private:
  const Duration m_period;
  TimePoint m_deadline{};
};

class ControlLoop {
 public:
  // The period of `intervalSeconds`, in whole milliseconds (truncated), at least 1 ms. The
  // timer (null: the system's steady timer) must outlive the loop.
  ControlLoop(CRobot& robot, double intervalSeconds, ControlTimer* timer = nullptr);
  ~ControlLoop();
  ControlLoop(const ControlLoop&) = delete;
  ControlLoop& operator=(const ControlLoop&) = delete;

  // config.txt [control] control_interval [s], 0.01 when missing.
  static double ConfiguredInterval(const std::string& configFile = "config.txt");
  // The period a loop of `intervalSeconds` keeps.
  static std::chrono::milliseconds PeriodOf(double intervalSeconds);

  // Tells the core the interval and starts the thread; false when it runs already or the
  // system gave no thread.
  bool Start();
  void Stop();

  void SetReportWanted(bool wanted) { m_reportWanted.store(wanted); }
  std::chrono::milliseconds Period() const { return m_period; }
  double Interval() const { return m_interval; }
  std::uint64_t Steps() const { return m_steps.load(); }
  // Deadlines left out because a step ended after them.
  std::uint64_t Skipped() const { return m_skipped.load(); }

 private:
  void Run();

  CRobot& m_robot;
  const double m_interval;  // [s]
  const std::chrono::milliseconds m_period;
  SteadyControlTimer m_steadyTimer;
  ControlTimer& m_timer;
  std::atomic<bool> m_reportWanted{false};
  std::atomic<std::uint64_t> m_steps{0};
  std::atomic<std::uint64_t> m_skipped{0};
  std::thread m_thread;
};

}  // namespace orvo::robot
