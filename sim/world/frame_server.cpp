#include "sim/world/frame_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "capture/sim_camera_protocol.h"

namespace orvo::sim::world {
namespace {

namespace wire = vidgrab::simcamera;

// The size a stream gets for the size it asked for.
void ChooseSize(std::uint32_t width, std::uint32_t height, int& outWidth, int& outHeight) {
  if (width == 0 && height == 0) {
    outWidth = kDefaultWidth;
    outHeight = kDefaultHeight;
  } else if (width >= kMinWidth && width <= kMaxWidth && height >= kMinHeight &&
             height <= kMaxHeight) {
    outWidth = static_cast<int>(width);
    outHeight = static_cast<int>(height);
  } else {
    const int standard[3][2] = {{160, 120}, {320, 240}, {640, 480}};
    long best = -1;
    for (const auto& size : standard) {
      const long distance = std::labs(long(width) - size[0]) + std::labs(long(height) - size[1]);
      if (best < 0 || distance < best) {
        best = distance;
        outWidth = size[0];
        outHeight = size[1];
      }
    }
  }
}

}  // namespace

std::unique_ptr<FrameServer> FrameServer::Start(const std::string& socketPath,
                                                const CameraScene& scene, SimulationClock& clock,
                                                std::string& error) {
  sockaddr_un address{};
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
    error = "the camera socket path '" + socketPath + "' is empty or too long";
    return nullptr;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  platform::UniqueFd stopEvent(::eventfd(0, EFD_CLOEXEC));
  if (!listener || !stopEvent) {
    error = std::string("cannot make the camera socket: ") + std::strerror(errno);
    return nullptr;
  }
  ::unlink(socketPath.c_str());
  if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.Get(), 8) != 0) {
    error = "cannot listen on '" + socketPath + "': " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<FrameServer> server(
      new FrameServer(socketPath, std::move(listener), std::move(stopEvent), scene, clock));
  server->m_acceptor = std::thread([s = server.get()] { s->Accept(); });
  return server;
}

FrameServer::FrameServer(std::string path, platform::UniqueFd listener,
                         platform::UniqueFd stopEvent, const CameraScene& scene,
                         SimulationClock& clock)
    : m_path(std::move(path)),
      m_listener(std::move(listener)),
      m_stopEvent(std::move(stopEvent)),
      m_scene(scene),
      m_clock(clock) {}

FrameServer::~FrameServer() {
  m_stopping = true;
  const std::uint64_t one = 1;
  if (::write(m_stopEvent.Get(), &one, sizeof one) < 0) {
    // The acceptor also sees m_stopping at its next wake; nothing else to do.
  }
  if (m_acceptor.joinable()) m_acceptor.join();
  m_clock.Wake();
  {
    std::lock_guard lock(m_streamsLock);
    for (Stream& stream : m_streams) ::shutdown(stream.socket.Get(), SHUT_RDWR);
  }
  for (Stream& stream : m_streams) {
    if (stream.thread.joinable()) stream.thread.join();
  }
  m_streams.clear();
  ::unlink(m_path.c_str());
}

void FrameServer::Accept() {
  while (!m_stopping) {
    pollfd fds[2] = {{m_listener.Get(), POLLIN, 0}, {m_stopEvent.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0 || m_stopping) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    platform::UniqueFd client(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) continue;
    std::lock_guard lock(m_streamsLock);
    ReapEnded();
    Stream& stream = m_streams.emplace_back();
    stream.socket = std::move(client);
    stream.thread = std::thread([this, &stream] {
      Serve(stream);
      stream.ended = true;
    });
  }
}

void FrameServer::ReapEnded() {
  for (auto it = m_streams.begin(); it != m_streams.end();) {
    if (it->ended) {
      it->thread.join();
      it = m_streams.erase(it);
    } else {
      ++it;
    }
  }
}

void FrameServer::Serve(Stream& stream) {
  const int socket = stream.socket.Get();
  std::uint8_t helloBytes[wire::kHelloBytes];
  wire::Hello hello;
  if (!wire::ReceiveAll(socket, helloBytes, sizeof helloBytes) || !wire::DecodeHello(helloBytes, hello)) {
    ::shutdown(socket, SHUT_RDWR);
    return;
  }
  wire::Hello answer;
  int width = 0, height = 0;
  ChooseSize(hello.width, hello.height, width, height);
  const int fps = hello.fps == 0 ? kDefaultFps : std::min<int>(hello.fps, kMaxFps);
  const bool known = hello.camera == wire::kVisionCamera || hello.camera == wire::kObstacleCamera;
  answer.camera = known ? wire::kStatusOk : wire::kStatusNoSuchCamera;
  answer.width = static_cast<std::uint32_t>(width);
  answer.height = static_cast<std::uint32_t>(height);
  answer.fps = static_cast<std::uint32_t>(fps);
  const auto answerBytes = wire::EncodeHello(answer);
  if (!wire::SendAll(socket, answerBytes.data(), answerBytes.size()) || !known) {
    ::shutdown(socket, SHUT_RDWR);
    return;
  }

  const PinholeCamera camera(
      hello.camera == wire::kVisionCamera ? VisionCameraMount() : ObstacleCameraMount(), width,
      height);
  RgbImage picture(width, height);
  std::int64_t startUs = -1;
  std::uint64_t next = 0;
  Pose previous = m_scene.CurrentPose();
  while (!m_stopping) {
    std::uint8_t request = 0;
    if (!wire::ReceiveAll(socket, &request, 1) || request != wire::kFrameRequest) break;
    const std::int64_t now = m_clock.NowUs();
    if (startUs < 0) startUs = now;
    // Like a live camera: a frame that was due while nobody asked is gone.
    const std::uint64_t latest = static_cast<std::uint64_t>((now - startUs) * fps / 1000000);
    const std::uint64_t index = std::max(next, latest);
    const std::int64_t dueUs = startUs + static_cast<std::int64_t>(index * 1000000 / fps);
    if (!m_clock.WaitUntil(dueUs, m_stopping)) break;
    const Pose pose = m_scene.CurrentPose();
    m_scene.Render(camera, previous, pose, index, picture);
    previous = pose;
    if (!SendFrame(socket, index, dueUs - startUs, picture)) break;
    next = index + 1;
  }
  ::shutdown(socket, SHUT_RDWR);
}

bool FrameServer::SendFrame(int socket, std::uint64_t index, std::int64_t timeUs,
                            const RgbImage& picture) {
  std::uint8_t header[wire::kFrameHeaderBytes];
  wire::PutU64(header, index);
  wire::PutU64(header + 8, static_cast<std::uint64_t>(timeUs));
  if (!wire::SendAll(socket, header, sizeof header) ||
      !wire::SendAll(socket, picture.rgb.data(), picture.rgb.size())) {
    return false;
  }
  std::lock_guard lock(m_sentLock);
  ++m_framesSent;
  m_sentChanged.notify_all();
  return true;
}

std::uint64_t FrameServer::FramesSent() const {
  std::lock_guard lock(m_sentLock);
  return m_framesSent;
}

bool FrameServer::WaitForFrames(std::uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_sentLock);
  return m_sentChanged.wait_for(lock, timeout, [&] { return m_framesSent >= count; });
}

}  // namespace orvo::sim::world
