#include "sim/world/world_service.h"

#include <chrono>

namespace orvo::sim::world {

WorldService::WorldService(World world, const BoardBus& bus, const SimulationOptions& options)
    : m_simulation(std::move(world), bus, options),
      m_clock(platform::SystemMonotonicClock(), false) {}

std::unique_ptr<WorldService> WorldService::Start(World world, const BoardBus& bus,
                                                  const SimulationOptions& options,
                                                  const std::string& socketPath,
                                                  std::string& error) {
  std::unique_ptr<WorldService> service(new WorldService(std::move(world), bus, options));
  service->m_server = FrameServer::Start(socketPath, service->m_simulation, service->m_clock, error);
  if (!service->m_server) return nullptr;
  service->m_updater = std::thread([s = service.get()] { s->Run(); });
  return service;
}

WorldService::~WorldService() {
  m_server.reset();
  {
    std::lock_guard lock(m_lock);
    m_stop = true;
  }
  m_stopped.notify_all();
  if (m_updater.joinable()) m_updater.join();
}

void WorldService::Run() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(m_lock);
  while (!m_stop) {
    lock.unlock();
    m_simulation.Update();
    lock.lock();
    next += std::chrono::milliseconds(kUpdateMs);
    m_stopped.wait_until(lock, next, [this] { return m_stop; });
  }
}

}  // namespace orvo::sim::world
