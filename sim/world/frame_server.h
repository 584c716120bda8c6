#pragma once
// Serves the robot's cameras on a Unix socket to the capture library's simulated camera (the
// wire is described in capture/sim_camera_protocol.h). Every connection is one camera stream on
// a thread of its own, paced by the simulation's clock: a frame is rendered when it is due and
// sent when it was asked for. Stopping closes every stream, which the camera sees as a lost
// device, and removes the socket file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/unique_fd.h"
#include "sim/world/simulation_clock.h"
#include "sim/world/world_simulation.h"

namespace orvo::sim::world {

// The picture sizes a stream may have (others are moved to the nearest standard one) and its
// defaults.
inline constexpr int kMinWidth = 160, kMinHeight = 120, kMaxWidth = 640, kMaxHeight = 480;
inline constexpr int kDefaultWidth = 320, kDefaultHeight = 240, kDefaultFps = 15, kMaxFps = 30;

class FrameServer {
 public:
  // Listens on `socketPath` (an existing socket file there is replaced). Null, with the reason
  // in `error`, when the socket cannot be made.
  static std::unique_ptr<FrameServer> Start(const std::string& socketPath,
                                            const CameraScene& scene, SimulationClock& clock,
                                            std::string& error);
  ~FrameServer();
  FrameServer(const FrameServer&) = delete;
  FrameServer& operator=(const FrameServer&) = delete;

  const std::string& Path() const { return m_path; }

  // Frames sent on all streams so far; waits (up to `timeout` of real time) for `count`.
  std::uint64_t FramesSent() const;
  bool WaitForFrames(std::uint64_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Stream {
    platform::UniqueFd socket;
    std::thread thread;
    std::atomic<bool> ended{false};
  };

  FrameServer(std::string path, platform::UniqueFd listener, platform::UniqueFd stopEvent,
              const CameraScene& scene, SimulationClock& clock);
  void Accept();
  void Serve(Stream& stream);
  // Joins and forgets the streams that have ended (under m_streamsLock).
  void ReapEnded();
  bool SendFrame(int socket, std::uint64_t index, std::int64_t timeUs, const RgbImage& picture);

  const std::string m_path;
  platform::UniqueFd m_listener;
  platform::UniqueFd m_stopEvent;
  const CameraScene& m_scene;
  SimulationClock& m_clock;
  std::atomic<bool> m_stopping{false};

  std::mutex m_streamsLock;
  std::list<Stream> m_streams;

  mutable std::mutex m_sentLock;
  mutable std::condition_variable m_sentChanged;
  std::uint64_t m_framesSent = 0;

  std::thread m_acceptor;
};

}  // namespace orvo::sim::world
