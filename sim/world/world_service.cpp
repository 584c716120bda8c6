/*
 * Runs the simulation at a steady beat on one thread while a frame server draws on the same
 * simulation and a clock. Start opens the log, then the server, then the thread; the destructor
 * ends the server and the thread before closing the log. The lock here guards only the stop flag.
 */
#include "sim/world/world_service.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvo::sim::world {

WorldService::WorldService(World world, const BoardBus& bus, const SimulationOptions& options)
    : m_simulation(std::move(world), bus, options),
      m_clock(platform::SystemMonotonicClock(), false) {}

std::unique_ptr<WorldService> WorldService::Start(World world, const BoardBus& bus,
                                                  const SimulationOptions& options,
                                                  const std::string& socketPath,
                                                  std::string& error,
                                                  const std::string& poseLog) {
  std::unique_ptr<WorldService> service(new WorldService(std::move(world), bus, options));
  if (!poseLog.empty()) {
    service->m_poseLog = std::fopen(poseLog.c_str(), "we");
    if (service->m_poseLog == nullptr) {
      error = "cannot write the pose to " + poseLog + ": " + std::strerror(errno);
      // Dropping the half-built service runs its destructor, which copes with a missing server,
      // thread and log.
      return nullptr;
    }
  }
  service->m_server = FrameServer::Start(socketPath, service->m_simulation, service->m_clock, error);
  if (!service->m_server) return nullptr;
  // Started last, so the thread finds the log already set and no failure above leaves it running.
  service->m_updater = std::thread([s = service.get()] { s->Run(); });
  return service;
}

WorldService::~WorldService() {
  m_server.reset();
  {
    std::lock_guard lock(m_lock);
    // Set under the lock, so the updater cannot miss the wake-up between its check and its sleep.
    m_stop = true;
  }
  m_stopped.notify_all();
  if (m_updater.joinable()) m_updater.join();
  if (m_poseLog != nullptr) std::fclose(m_poseLog);
}

void WorldService::WritePose(std::chrono::steady_clock::time_point start) {
  const Pose pose = m_simulation.CurrentPose();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The remainder brings the heading into -180..180: 270 is written as -90.
  std::fprintf(m_poseLog, "%.2f %.1f %.1f %.1f\n", seconds, pose.x, pose.y,
               std::remainder(pose.theta, 2 * std::numbers::pi) * 180 / std::numbers::pi);
  std::fflush(m_poseLog);
}

void WorldService::Run() {
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  int updates = 0;
  std::unique_lock lock(m_lock);
  while (!m_stop) {
    // Released during the update, so the destructor can set the flag meanwhile.
    lock.unlock();
    m_simulation.Update();
    if (m_poseLog != nullptr && updates++ % kPoseEvery == 0) WritePose(start);
    lock.lock();
    // Counted from the planned time, not from now, so delays do not add up.
    next += std::chrono::milliseconds(kUpdateMs);
    m_stopped.wait_until(lock, next, [this] { return m_stop; });
  }
}

}  // namespace orvo::sim::world
