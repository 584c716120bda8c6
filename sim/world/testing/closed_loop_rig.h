#pragma once
// The robot's main road in one process for tests: the motor-board simulator, the room with the
// robot's body in it, the hardware layer and the robot core with its control step, all on one
// virtual clock and without a GUI. The test is the control thread: Step advances the clock,
// moves the body by what the wheels did, lets the camera streams serve the frames that fell
// due, and runs one control step. The cameras can be served on a socket for the capture
// library (ORVO_SIM_CAMERA), or pictures taken directly.

#include <cstdint>
#include <memory>
#include <string>

#include "robot/tests/robot_rig.h"
#include "sim/world/frame_server.h"
#include "sim/world/simulation_clock.h"
#include "sim/world/world_simulation.h"

namespace orvo::sim::world::testing {

// The default room of the simulator (sim/world/default.world).
std::string DefaultWorldPath();

struct ClosedLoopOptions {
  std::string worldFile = DefaultWorldPath();
  std::string config;  // lines of config.txt
  WheelSlip slip;
  RenderEffects effects;
  robot::CollisionSensor* collisionSensor = nullptr;  // null: the process-wide collision detector
  robot::ObstacleSensor* obstacleSensor = nullptr;    // null: the process-wide obstacle detector
};

class ClosedLoopRig {
 public:
  explicit ClosedLoopRig(ClosedLoopOptions options = {});
  ~ClosedLoopRig();

  // False (with the reason in Error()) when the world file or the stack could not be made.
  bool Ready() const { return m_simulation != nullptr && m_robot.Ready(); }
  const std::string& Error() const { return m_error; }

  robot::testing::RobotRig& Robot() { return m_robot; }
  WorldSimulation& Simulation() { return *m_simulation; }

  // Puts the robot at `pose` in the room; its odometry is not told.
  void Place(const Pose& pose) { m_simulation->Place(pose); }
  Pose TruePose() const { return m_simulation->CurrentPose(); }

  // Advances the clock by `ms`, moves the body, wakes the camera streams and runs one control
  // step; the state the step filled.
  robot::RobotState Step(std::uint32_t ms = robot::testing::RobotRig::kStepMs);
  // Steps until the core reports a completion (true) or `maxSteps` have run.
  bool StepUntilCompletion(int maxSteps);

  // Serves the cameras on a socket in the test's folder; its path (for ORVO_SIM_CAMERA), or
  // empty when it cannot.
  std::string ServeCameras();
  FrameServer* Cameras() { return m_server.get(); }
  // Stops serving: open camera streams end.
  void StopCameras() { m_server.reset(); }

  // The picture a camera takes at the true pose now (frame `index` picks the sensor noise).
  RgbImage Picture(const CameraMount& mount, int width, int height, std::uint64_t index = 0);

 private:
  robot::testing::RobotRig m_robot;
  SimulationClock m_clock;
  std::string m_error;
  std::unique_ptr<WorldSimulation> m_simulation;
  std::unique_ptr<FrameServer> m_server;
};

}  // namespace orvo::sim::world::testing
