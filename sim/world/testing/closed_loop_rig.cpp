/*
 * Joins the robot stack, the room and one virtual clock into a loop that the caller steps by hand.
 * The constructor gives up at the first part that fails and leaves the simulation null, so Ready
 * must be checked before stepping, placing or taking pictures. Step moves the clock, then the
 * body, and only then wakes the camera streams, so that a stream it wakes finds the body already
 * moved.
 */
#include "sim/world/testing/closed_loop_rig.h"

#include "sim/world/world_file.h"

namespace orvo::sim::world::testing {

std::string DefaultWorldPath() { return ORVO_DEFAULT_WORLD; }

ClosedLoopRig::ClosedLoopRig(ClosedLoopOptions options)
    : m_robot(robot::testing::RigOptions{options.config, false, options.collisionSensor,
                                         options.obstacleSensor}), m_clock(m_robot.Clock(), true) {
  if (!m_robot.Ready()) {
    m_error = "the robot stack could not be made";
    return;
  }
  auto world = LoadWorld(options.worldFile, m_error);
  if (!world) return;
  SimulationOptions simulation;
  simulation.geometry = BodyGeometry::FromConfig(m_robot.ConfigPath());
  simulation.slip = options.slip;
  simulation.effects = options.effects;
  m_simulation = std::make_unique<WorldSimulation>(std::move(*world), m_robot.Bus(), simulation);
  m_simulation->Update();
}

// The server holds references to the simulation and the clock, so it has to go before them.
ClosedLoopRig::~ClosedLoopRig() { m_server.reset(); }

robot::RobotState ClosedLoopRig::Step(std::uint32_t ms) {
  m_robot.Clock().AdvanceMs(ms);
  m_simulation->Update();
  m_clock.Wake();
  return m_robot.Step(0);
}

bool ClosedLoopRig::StepUntilCompletion(int maxSteps) {
  // Counted first so that completions of earlier commands do not end the wait at once.
  const std::size_t before = m_robot.Notices().CompletionCount();
  for (int i = 0; i < maxSteps; ++i) {
    Step();
    if (m_robot.Notices().CompletionCount() > before) return true;
  }
  return false;
}

std::string ClosedLoopRig::ServeCameras() {
  const std::string path = m_robot.Boards().Folder().Path() + "/camera.sock";
  m_server = FrameServer::Start(path, *m_simulation, m_clock, m_error);
  // On failure the path is empty and Start has left the reason in m_error.
  return m_server ? path : std::string();
}

RgbImage ClosedLoopRig::Picture(const CameraMount& mount, int width, int height,
                                std::uint64_t index) {
  RgbImage picture;
  const PinholeCamera camera(mount, width, height);
  const Pose pose = TruePose();
  m_simulation->Render(camera, pose, pose, index, picture);
  return picture;
}

}  // namespace orvo::sim::world::testing
