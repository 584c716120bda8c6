#pragma once
// The simulated-room camera: frames rendered by the robot simulator (orvo-motorsim --world)
// and received over its Unix socket (see sim_camera_protocol.h). It is a live camera: each read
// asks for the next frame, which the simulator sends when it is due at the frame rate. When the
// simulator stops, the stream ends as a lost device's does.

#include "capture/frame_source.h"
#include "capture/sim_camera_protocol.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vidgrab {

class SimCamera final : public FrameSource {
 public:
  // Connects to the simulator's socket at `endpoint` and opens `camera` with the requested size
  // and rate (the simulator answers with what it serves). Null, with the reason in `error`.
  static std::unique_ptr<SimCamera> open(const std::string& endpoint, uint32_t camera,
                                         const OpenRequest& request, std::string& error);
  ~SimCamera() override;

  const SourceFormat& format() const override { return m_format; }
  ReadResult read(SourceFrame& frame, std::string& error) override;
  void interrupt() override;

 private:
  explicit SimCamera(int socket) : m_socket(socket) {}

  int m_socket;
  SourceFormat m_format;
  std::atomic<bool> m_interrupted{false};
  std::mutex m_closeLock;  // the socket is shut down at most once, never after it closed
  int64_t m_firstUs = -1;
};

}  // namespace vidgrab
