/*
 * Builds the robot stack bottom-up on one virtual clock and drives it a control step at a time. A
 * step moves the clock forward and runs the core, whose callbacks append notices to a
 * mutex-guarded list that tests read back as copies. If the simulator did not start, construction
 * ends early and the robot pointer stays null, so a test checks Ready before using the accessors.
 */
#include "robot/tests/robot_rig.h"

#include "robot/config_file.h"

namespace orvo::robot::testing {

void NoticeRecorder::Attach(CRobot& robot) {
  // The recorder's address travels as the context pointer and the static callbacks cast it back,
  // so the recorder must stay at this address for as long as the core may call it.
  robot.SetCompletionCallback(&NoticeRecorder::OnCompletion, this);
  robot.SetProgressCallback(&NoticeRecorder::OnProgress, this);
}

void NoticeRecorder::OnCompletion(RobotState* state, CommandSequence sequence, void* context) {
  static_cast<NoticeRecorder*>(context)->Add(true, *state, sequence);
}

void NoticeRecorder::OnProgress(RobotState* state, CommandSequence sequence, void* context) {
  static_cast<NoticeRecorder*>(context)->Add(false, *state, sequence);
}

void NoticeRecorder::Add(bool completion, const RobotState& state, CommandSequence sequence) {
  std::lock_guard lock(m_lock);
  m_notices.push_back({completion, sequence, state.status, state});
}

std::vector<Notice> NoticeRecorder::Completions() const {
  std::lock_guard lock(m_lock);
  std::vector<Notice> found;
  for (const Notice& notice : m_notices) {
    if (notice.completion) found.push_back(notice);
  }
  return found;
}

std::vector<Notice> NoticeRecorder::Progress() const {
  std::lock_guard lock(m_lock);
  std::vector<Notice> found;
  for (const Notice& notice : m_notices) {
    if (!notice.completion) found.push_back(notice);
  }
  return found;
}

// Completions takes the lock itself; holding it here as well would deadlock, since std::mutex is
// not recursive.
std::size_t NoticeRecorder::CompletionCount() const { return Completions().size(); }

void NoticeRecorder::Clear() {
  std::lock_guard lock(m_lock);
  m_notices.clear();
}

RobotRig::RobotRig(RigOptions options) {
  if (!m_boards.Started()) return;
  m_boards.Simulator().SetWireTimeEmulation(options.wireTime);
  m_configPath = m_boards.WriteConfig(options.config);

  HardwareServices hardware;
  hardware.clock = &m_boards.Clock();
  // A pause asked for by the hardware moves the virtual clock instead of sleeping, so simulated
  // time passes without a real wait.
  hardware.pause = [this](std::chrono::milliseconds wait) {
    m_boards.Clock().AdvanceMs(static_cast<std::uint64_t>(wait.count()));
  };
  // The watchdogs make their first pass and then wait until they are stopped.
  hardware.watchdogTimer = [] { return std::make_unique<drivers::testing::SteppedPassTimer>(); };
  hardware.configFile = m_configPath;
  m_hardware = std::make_unique<RobotHardware>(hardware);
  m_targets = std::make_unique<TargetRecord>(m_boards.Clock());
  m_objects = std::make_unique<ObjectTracker>(options.fovDegrees, *m_targets, m_boards.Clock());
  m_colors = std::make_unique<ColorTracker>(options.fovDegrees, *m_targets, m_boards.Clock());
  ControllerSources sources;
  sources.objects = m_objects.get();
  sources.colors = m_colors.get();
  sources.targets = m_targets.get();
  sources.clock = &m_boards.Clock();
  m_controllers = std::make_unique<ControllerSet>(m_configPath, sources);

  RobotServices services;
  services.hardware = m_hardware.get();
  services.controllers = m_controllers.get();
  services.clock = &m_boards.Clock();
  services.powerStatus = [this] { return m_power.Read(); };
  services.configFile = m_configPath;
  services.collisionSensor = options.collisionSensor;
  services.obstacleSensor = options.obstacleSensor;
  services.errandHost = options.errandHost;
  m_robot = std::make_unique<CRobot>(services);
  m_notices.Attach(*m_robot);
}

RobotRig::~RobotRig() {
  // Users go before what they use: the core holds pointers to the controllers and the hardware.
  // The explicit resets also end all three before DeleteAll, because members would otherwise be
  // destroyed only after this body.
  m_robot.reset();
  m_controllers.reset();
  m_hardware.reset();
  ConfigFile::DeleteAll();
}

RobotState RobotRig::Step(std::uint32_t ms, std::string* report) {
  m_boards.Clock().AdvanceMs(ms);
  RobotState state{};
  m_lastResult = m_robot->ControlStep(&state, report);
  return state;
}

bool RobotRig::StepUntilCompletion(int maxSteps, std::uint32_t ms) {
  // Only a completion that arrives during this call ends the loop; earlier ones are in the
  // baseline. With maxSteps 400 and 10 ms steps, the steps alone cover up to 4000 ms of virtual
  // time.
  const std::size_t before = m_notices.CompletionCount();
  for (int i = 0; i < maxSteps; ++i) {
    Step(ms);
    if (m_notices.CompletionCount() > before) return true;
  }
  return false;
}

// The left wheel is axis 1 and the right wheel axis 0.
std::int32_t RobotRig::LeftTarget() { return m_boards.Bus().Axis(1).value().active.velocity; }

std::int32_t RobotRig::RightTarget() { return m_boards.Bus().Axis(0).value().active.velocity; }

}  // namespace orvo::robot::testing
