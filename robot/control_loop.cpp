/*
 * Runs the robot's control step on a thread of its own. Start launches Run, which sleeps until the
 * schedule's deadline, steps the robot and then has the schedule move the deadline on. The timer's
 * cancelled flag is what ends the thread: a sleep that returns false breaks the loop, so Stop
 * cancels before it joins, and Start clears the flag before a new thread can see it.
 */
#include "robot/control_loop.h"

#include <algorithm>
#include <system_error>

#include "robot/config_file.h"
#include "robot/robot.h"

namespace orvo::robot {

// ---- the steady timer ----------------------------------------------------------------------

bool SteadyControlTimer::SleepUntil(Clock::time_point deadline) {
  std::unique_lock lock(m_lock);
  // The predicate is tested before waiting, so a Cancel that came earlier ends the sleep at once,
  // and a spurious wake-up goes back to waiting.
  return !m_changed.wait_until(lock, deadline, [this] { return m_cancelled; });
}

void SteadyControlTimer::Cancel() {
  {
    std::lock_guard lock(m_lock);
    m_cancelled = true;
  }
  m_changed.notify_all();
}

void SteadyControlTimer::Restart() {
  std::lock_guard lock(m_lock);
  m_cancelled = false;
}

// ---- the schedule --------------------------------------------------------------------------

std::uint64_t ControlSchedule::Advance(TimePoint now) {
  m_deadline += m_period;
  if (m_deadline >= now) return 0;
  // Every deadline before `now` has passed: the next one is the first at or after it.
  const auto behind = now - m_deadline;
  // Rounds up to whole periods. With 10 ms, a deadline of 20 and `now` at 45, 25 behind gives 3
  // missed and a deadline of 50; at exactly 40 it gives 2, and 40 itself is kept.
  const auto missed = static_cast<std::uint64_t>((behind + m_period - Duration(1)) / m_period);
  m_deadline += m_period * static_cast<Duration::rep>(missed);
  return missed;
}

// ---- the loop ------------------------------------------------------------------------------

std::chrono::milliseconds ControlLoop::PeriodOf(double seconds) {
  const double ms = seconds * 1000.0;
  if (!(ms >= 1.0)) return std::chrono::milliseconds(1);  // also for NaN
  // The cap of one hour comes before the cast, so even infinity fits the integer; 0.0125 s gives
  // 12 ms.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, 3600000.0)));
}

ControlLoop::ControlLoop(CRobot& robot, double intervalSeconds, ControlTimer* timer)
    : m_robot(robot),
      m_interval(intervalSeconds),
      m_period(PeriodOf(intervalSeconds)),
      m_timer(timer != nullptr ? *timer : m_steadyTimer) {}

ControlLoop::~ControlLoop() { Stop(); }

double ControlLoop::ConfiguredInterval(const std::string& configFile) {
  return ConfigFile::Open(configFile)->Read(config::kControlInterval, config::kControlIntervalRange);
}

bool ControlLoop::Start() {
  // The thread stays joinable until Stop has joined it, so a second Start needs a Stop first.
  if (m_thread.joinable()) return false;
  m_robot.SetControlInterval(m_interval);
  m_timer.Restart();
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ControlLoop::Stop() {
  m_timer.Cancel();
  if (m_thread.joinable()) m_thread.join();
}

void ControlLoop::Run() {
  std::string report;
  ControlSchedule schedule(m_period);
  // The first deadline is the present moment, so the first step runs without waiting a period.
  schedule.Begin(m_timer.Now());
  while (m_timer.SleepUntil(schedule.Deadline())) {
    RobotState state{};
    m_robot.ControlStep(&state, m_reportWanted.load() ? &report : nullptr);
    m_steps.fetch_add(1);
    m_skipped.fetch_add(schedule.Advance(m_timer.Now()));
  }
}

}  // namespace orvo::robot
