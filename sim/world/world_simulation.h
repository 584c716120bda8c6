#pragma once
// The room with the robot in it: the world, the robot's body moved by the simulated boards'
// wheel positions, and pictures from the robot's cameras at its true pose. The program's
// simulator updates it on a thread of its own; tests update it from their control steps.
// Safe to use from several threads: updates, placements and poster moves are serialised,
// pictures are taken of a copy of the pose and of the posters as they hung when the picture
// began.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sim/board_bus.h"
#include "sim/world/camera_model.h"
#include "sim/world/robot_body.h"
#include "sim/world/world_model.h"
#include "sim/world/world_renderer.h"

namespace orvo::sim::world {

struct SimulationOptions {
  BodyGeometry geometry;
  WheelSlip slip;
  RenderEffects effects;
};

// What the camera frame server shows.
class CameraScene {
 public:
  virtual ~CameraScene() = default;
  virtual Pose CurrentPose() const = 0;
  // The picture of frame `index` taken while the robot moved from `previous` to `now`.
  virtual void Render(const PinholeCamera& camera, const Pose& previous, const Pose& now,
                      std::uint64_t index, RgbImage& out) const = 0;
};

class WorldSimulation final : public CameraScene {
 public:
  WorldSimulation(World world, const BoardBus& bus, const SimulationOptions& options);

  // Reads both wheels' positions from the boards and moves the body.
  void Update();
  // Puts the robot at `pose` (the wheels' travel counts from here on).
  void Place(const Pose& pose);
  // Hangs the poster `name` with its centre `along` cm from its wall's start (for tests that
  // move what the robot follows); pictures begun from now on show it there. False when the
  // room has no such poster.
  bool MovePoster(const std::string& name, double along);

  Pose CurrentPose() const override;
  bool Blocked() const;
  // The room as loaded (posters where the world file hung them).
  const World& Room() const { return *m_world; }
  const SimulationOptions& Options() const { return m_options; }

  void Render(const PinholeCamera& camera, const Pose& previous, const Pose& now,
              std::uint64_t index, RgbImage& out) const override;

 private:
  // The room with its posters where they hang now and its renderer, which refers to it; a
  // poster move makes a new one, and pictures in progress keep theirs.
  struct Scene {
    explicit Scene(World room) : world(std::move(room)), renderer(world) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    const World world;
    const WorldRenderer renderer;
  };
  std::shared_ptr<const Scene> CurrentScene() const;

  std::unique_ptr<const World> m_world;  // fixed address: the body refers to it
  const BoardBus& m_bus;
  SimulationOptions m_options;
  mutable std::mutex m_lock;
  std::shared_ptr<const Scene> m_scene;  // guarded by m_lock
  RobotBody m_body;                      // guarded by m_lock
};

}  // namespace orvo::sim::world
