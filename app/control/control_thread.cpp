#include "app/control/control_thread.h"

#include "app/app_log.h"
#include "platform/exit_registry.h"
#include "robot/robot.h"

namespace orvo::app {

// Every control thread object is listed for an exit handler, so that a process that exits
// without unwinding the stack (exit called while the main window runs, for example by the window
// system's library when its connection is lost) still stops the steps and switches the motors
// off before the robot core goes. The handler is armed after the first robot core was made, so
// it runs before the core's own destruction at exit.
CControlThread::CControlThread(robot::CRobot& robot, ControlThreadOptions options)
    : m_robot(robot), m_options(std::move(options)) {
  using Exits = platform::ExitRegistry<CControlThread, &CControlThread::End>;
  if (!Exits::ArmAtExit()) LogPrintf("Can't arrange for the motors to be stopped at exit.");
  Exits::Add(this);
}

CControlThread::~CControlThread() {
  platform::ExitRegistry<CControlThread, &CControlThread::End>::Remove(this);
  RequestQuitAndJoin();
}

void CControlThread::Start() {
  {
    std::lock_guard lock(m_lock);
    if (m_loop != nullptr || m_ended) return;
    const double interval = robot::ControlLoop::ConfiguredInterval(m_options.configFile);
    m_loop = std::make_unique<robot::ControlLoop>(m_robot, interval, m_options.timer);
    m_loop->SetReportWanted(m_reportWanted);
    if (!m_loop->Start()) {
      LogPrintf("Can't start the control thread.");
      m_loop.reset();
      return;
    }
    m_windowCreated = m_options.window != nullptr;
  }
  // Outside the lock: the window tells this object whether it wants reports.
  if (m_options.window != nullptr) m_options.window->Create(*this);
}

void CControlThread::RequestQuitAndJoin() {
  bool destroyWindow = false;
  {
    std::lock_guard lock(m_lock);
    destroyWindow = m_windowCreated;
    m_windowCreated = false;
  }
  if (destroyWindow) m_options.window->Destroy();
  End();
}

void CControlThread::End() {
  std::lock_guard lock(m_lock);
  if (m_ended) return;
  m_ended = true;
  // No step may run after the motors are off: a step that found the boards released would
  // activate them again.
  if (m_loop != nullptr) m_loop->Stop();
  m_robot.DeactivateHardware();
}

void CControlThread::SetReportWanted(bool wanted) {
  std::lock_guard lock(m_lock);
  m_reportWanted = wanted;
  if (m_loop != nullptr) m_loop->SetReportWanted(wanted);
}

bool CControlThread::IsRunning() const {
  std::lock_guard lock(m_lock);
  return m_loop != nullptr && !m_ended;
}

bool CControlThread::HasEnded() const {
  std::lock_guard lock(m_lock);
  return m_ended;
}

std::chrono::milliseconds CControlThread::Period() const {
  std::lock_guard lock(m_lock);
  return m_loop != nullptr ? m_loop->Period() : std::chrono::milliseconds(0);
}

std::uint64_t CControlThread::Steps() const {
  std::lock_guard lock(m_lock);
  return m_loop != nullptr ? m_loop->Steps() : 0;
}

std::uint64_t CControlThread::Skipped() const {
  std::lock_guard lock(m_lock);
  return m_loop != nullptr ? m_loop->Skipped() : 0;
}

}  // namespace orvo::app
