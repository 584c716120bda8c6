#pragma once
// The whole robot stack for tests: the motor-board simulator on a pseudo-terminal, the hardware
// layer and the robot core on the simulator's virtual clock, a scripted laptop power status and
// a recorder of the core's notices. The test is the control thread: Step advances the clock
// and runs one control step.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/power_status.h"
#include "robot/controllers/controller_set.h"
#include "robot/drivers/tests/simulated_boards.h"
#include "robot/drivers/tests/stepped_pass_timer.h"
#include "robot/robot.h"
#include "robot/color_tracker.h"
#include "robot/object_tracker.h"
#include "robot/robot_hardware.h"
#include "robot/target_record.h"

namespace orvo::robot::testing {

// The laptop's power as a test sets it; a machine without a battery to begin with.
class ScriptedPower {
 public:
  void Set(bool acOnline, int percent) {
    m_acOnline = acOnline;
    m_percent = percent;
  }
  platform::PowerStatus Read() const {
    platform::PowerStatus status;
    status.acOnline = m_acOnline.load();
    status.batteryPercent = m_percent.load();
    status.batteryPresent = true;
    return status;
  }

 private:
  std::atomic<bool> m_acOnline{false};
  std::atomic<int> m_percent{platform::PowerStatus::kUnknownPercent};
};

struct Notice {
  bool completion = false;  // else progress
  CommandSequence sequence = 0;
  RobotStatus status = RS_IDLE;
  RobotState state;
};

// Registers itself as both callbacks of a core and keeps what they deliver.
class NoticeRecorder {
 public:
  void Attach(CRobot& robot);
  std::vector<Notice> Completions() const;
  std::vector<Notice> Progress() const;
  std::size_t CompletionCount() const;
  void Clear();

 private:
  static void OnCompletion(RobotState* state, CommandSequence sequence, void* context);
  static void OnProgress(RobotState* state, CommandSequence sequence, void* context);
  void Add(bool completion, const RobotState& state, CommandSequence sequence);

  mutable std::mutex m_lock;
  std::vector<Notice> m_notices;
};

struct RigOptions {
  std::string config;     // the lines of config.txt
  bool wireTime = false;  // the simulator takes as long as the real line
  CollisionSensor* collisionSensor = nullptr;
  ObstacleSensor* obstacleSensor = nullptr;
  ErrandHost* errandHost = nullptr;
  double fovDegrees = 62.0;
};

class RobotRig {
 public:
  static constexpr std::uint32_t kStepMs = 10;

  explicit RobotRig(RigOptions options = {});
  ~RobotRig();

  bool Ready() const { return m_boards.Started() && m_robot != nullptr; }
  CRobot& Robot() { return *m_robot; }
  RobotHardware& Hardware() { return *m_hardware; }
  ControllerSet& Controllers() { return *m_controllers; }
  drivers::testing::SimulatedBoards& Boards() { return m_boards; }
  sim::BoardBus& Bus() { return m_boards.Bus(); }
  platform::VirtualClock& Clock() { return m_boards.Clock(); }
  ScriptedPower& Power() { return m_power; }
  NoticeRecorder& Notices() { return m_notices; }
  // The rig's own trackers and target record, on the virtual clock.
  ObjectTracker& Objects() { return *m_objects; }
  ColorTracker& Colors() { return *m_colors; }
  TargetRecord& Targets() { return *m_targets; }
  const std::string& ConfigPath() const { return m_configPath; }

  // Advances the clock by `ms`, then runs one control step; the state it filled.
  RobotState Step(std::uint32_t ms = kStepMs, std::string* report = nullptr);
  bool LastStepResult() const { return m_lastResult; }
  // Steps until a completion arrives (true) or `maxSteps` have run (false).
  bool StepUntilCompletion(int maxSteps, std::uint32_t ms = kStepMs);
  // The wheels' target velocities in the simulator (processor units; 0 = stopped).
  std::int32_t LeftTarget();
  std::int32_t RightTarget();

 private:
  drivers::testing::SimulatedBoards m_boards;
  std::string m_configPath;
  ScriptedPower m_power;
  NoticeRecorder m_notices;
  std::unique_ptr<TargetRecord> m_targets;
  std::unique_ptr<ObjectTracker> m_objects;
  std::unique_ptr<ColorTracker> m_colors;
  std::unique_ptr<RobotHardware> m_hardware;
  std::unique_ptr<ControllerSet> m_controllers;
  std::unique_ptr<CRobot> m_robot;
  bool m_lastResult = false;
};

}  // namespace orvo::robot::testing
