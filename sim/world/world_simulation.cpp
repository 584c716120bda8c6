/*
 * Moves the robot's body by the wheel positions read from the bus and holds the room as a shared,
 * unchanging scene. One lock guards the body and the scene pointer; drawing happens outside it.
 */
#include "sim/world/world_simulation.h"

#include <algorithm>

namespace orvo::sim::world {

WorldSimulation::WorldSimulation(World world, const BoardBus& bus,
                                 const SimulationOptions& options)
    : m_world(std::make_unique<const World>(std::move(world))),
      m_bus(bus),
      m_options(options),
      m_scene(std::make_shared<const Scene>(*m_world)),
      m_body(*m_world, options.geometry, options.slip) {}

void WorldSimulation::Update() {
  const auto left = m_bus.Axis(m_options.geometry.leftBoard);
  const auto right = m_bus.Axis(m_options.geometry.rightBoard);
  // Unless both axes are there, the body stays as it is.
  if (!left || !right) return;
  std::lock_guard lock(m_lock);
  m_body.Update(left->commandedPosition, right->commandedPosition);
}

void WorldSimulation::Place(const Pose& pose) {
  std::lock_guard lock(m_lock);
  m_body.Place(pose);
}

bool WorldSimulation::MovePoster(const std::string& name, double along) {
  std::lock_guard lock(m_lock);
  // Changes a copy and swaps it in, so a picture being drawn from the old scene is undisturbed.
  // The body keeps the world it was built with.
  World room = m_scene->world;
  const auto poster = std::find_if(room.posters.begin(), room.posters.end(),
                                   [&](const Poster& p) { return p.name == name; });
  if (poster == room.posters.end()) return false;
  poster->along = along;
  m_scene = std::make_shared<const Scene>(std::move(room));
  return true;
}

std::shared_ptr<const WorldSimulation::Scene> WorldSimulation::CurrentScene() const {
  std::lock_guard lock(m_lock);
  return m_scene;
}

Pose WorldSimulation::CurrentPose() const {
  std::lock_guard lock(m_lock);
  return m_body.TruePose();
}

bool WorldSimulation::Blocked() const {
  std::lock_guard lock(m_lock);
  return m_body.Blocked();
}

void WorldSimulation::Render(const PinholeCamera& camera, const Pose& previous, const Pose& now,
                             std::uint64_t index, RgbImage& out) const {
  // The temporary pointer lives until the call ends, so the scene survives even if MovePoster
  // replaces it meanwhile.
  CurrentScene()->renderer.RenderMoving(camera, previous, now, index, m_options.effects, out);
}

}  // namespace orvo::sim::world
