#pragma once
// The room in real time for the program orvo-motorsim: the body follows the boards' wheels every
// 10 ms on a thread of its own, and the cameras are served on a Unix socket. On request the
// robot's true pose is written out every 100 ms, one line each: seconds since the start, x and y
// [cm], heading [degrees], so that a user or a check sees where the robot really is (the
// program's own position is counted from the wheels, which go on turning against a wall).

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/world/frame_server.h"
#include "sim/world/simulation_clock.h"
#include "sim/world/world_simulation.h"

namespace orvo::sim::world {

class WorldService {
 public:
  static constexpr int kUpdateMs = 10;
  static constexpr int kPoseEvery = 10;  // updates per pose line

  // Null, with the reason in `error`, when the camera socket or the pose file cannot be made.
  // `poseLog` names the file (or pipe) for the true pose; empty: none.
  static std::unique_ptr<WorldService> Start(World world, const BoardBus& bus,
                                             const SimulationOptions& options,
                                             const std::string& socketPath, std::string& error,
                                             const std::string& poseLog = {});
  // Stops serving the cameras (their streams end), then the updates.
  ~WorldService();
  WorldService(const WorldService&) = delete;
  WorldService& operator=(const WorldService&) = delete;

  const std::string& SocketPath() const { return m_server->Path(); }
  WorldSimulation& Simulation() { return m_simulation; }

 private:
  WorldService(World world, const BoardBus& bus, const SimulationOptions& options);
  void Run();
  void WritePose(std::chrono::steady_clock::time_point start);

  WorldSimulation m_simulation;
  SimulationClock m_clock;
  std::unique_ptr<FrameServer> m_server;
  std::mutex m_lock;
  std::condition_variable m_stopped;
  bool m_stop = false;  // guarded by m_lock
  std::thread m_updater;
  std::FILE* m_poseLog = nullptr;  // written by the updater only
};

}  // namespace orvo::sim::world
