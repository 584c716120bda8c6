#include "robot/control_loop.h"

#include <algorithm>
#include <system_error>

#include "robot/config_file.h"
#include "robot/robot.h"

namespace orvo::robot {
namespace {

std::chrono::milliseconds PeriodOf(double seconds) {
  const double ms = seconds * 1000.0;
  if (!(ms >= 1.0)) return std::chrono::milliseconds(1);  // also for NaN
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, 3600000.0)));
}

}  // namespace

ControlLoop::ControlLoop(CRobot& robot, double intervalSeconds)
    : m_robot(robot), m_interval(intervalSeconds), m_period(PeriodOf(intervalSeconds)) {}

ControlLoop::~ControlLoop() { Stop(); }

double ControlLoop::ConfiguredInterval(const std::string& configFile) {
  return ConfigFile::Open(configFile)->Read(config::kControlInterval);
}

bool ControlLoop::Start() {
  if (m_thread.joinable()) return false;
  m_robot.SetControlInterval(m_interval);
  m_stop.Reset();
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ControlLoop::Stop() {
  m_stop.Set();
  if (m_thread.joinable()) m_thread.join();
}

void ControlLoop::Run() {
  using Clock = std::chrono::steady_clock;
  std::string report;
  Clock::time_point next = Clock::now();
  do {
    RobotState state{};
    m_robot.ControlStep(&state, m_reportWanted.load() ? &report : nullptr);
    m_steps.fetch_add(1);
    next += m_period;
    const Clock::time_point now = Clock::now();
    if (next <= now) next = now + m_period;  // overran: the missed periods are skipped
  } while (!m_stop.WaitFor(std::chrono::ceil<std::chrono::milliseconds>(
               next - Clock::now())));
}

}  // namespace orvo::robot
