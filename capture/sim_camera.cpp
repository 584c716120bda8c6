/*
 * Connects to a simulator over a Unix stream socket and turns its replies into frames. open()
 * exchanges hellos and fixes the format from the answer; after that, each read() sends one request
 * byte and takes back a header and the pixel rows, so the two sides stay in step. interrupt()
 * breaks a blocked transfer by shutting the socket down, and shares a lock with the destructor for
 * that.
 */
#include "capture/sim_camera.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vidgrab {
std::unique_ptr<SimCamera> SimCamera::open(const std::string& endpoint, uint32_t camera,
                                           const OpenRequest& request, std::string& error) {
  sockaddr_un address{};
  // The path must leave room for its terminating zero, which the copy below includes; hence >= and
  // not >.
  if (endpoint.empty() || endpoint.size() >= sizeof address.sun_path) {
    error = "the simulator's camera socket '" + endpoint + "' is not a usable path";
    return nullptr;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  // From here the object owns the descriptor, so the early returns below close it through the
  // destructor.
  std::unique_ptr<SimCamera> source(new SimCamera(socket));
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = "cannot reach the simulator at '" + endpoint + "': " + std::strerror(errno);
    return nullptr;
  }
  simcamera::Hello hello;
  hello.camera = camera;
  // A negative size becomes 0, which asks for the simulator's default, instead of wrapping to a
  // huge unsigned number.
  hello.width = uint32_t(std::max(request.width, 0));
  hello.height = uint32_t(std::max(request.height, 0));
  hello.fps = request.fps > 0 ? uint32_t(request.fps) : 0;
  const auto helloBytes = simcamera::EncodeHello(hello);
  uint8_t answerBytes[simcamera::kHelloBytes];
  simcamera::Hello answer;
  if (!simcamera::SendAll(socket, helloBytes.data(), helloBytes.size()) ||
      !simcamera::ReceiveAll(socket, answerBytes, sizeof answerBytes) ||
      !simcamera::DecodeHello(answerBytes, answer)) {
    error = "the simulator at '" + endpoint + "' did not answer as a camera";
    return nullptr;
  }
  // In an answer the camera field carries the status. The size cap also bounds what read()
  // allocates: at most 4096 x 4096 pixels.
  if (answer.camera != simcamera::kStatusOk || answer.width == 0 || answer.height == 0 ||
      answer.width > 4096 || answer.height > 4096 || answer.fps == 0) {
    error = "the simulator has no such camera";
    return nullptr;
  }
  source->m_format.width = int(answer.width);
  source->m_format.height = int(answer.height);
  source->m_format.frameRate = AVRational{int(answer.fps), 1};
  source->m_format.pixelFormat = AV_PIX_FMT_RGB24;
  source->m_format.live = true;
  return source;
}

SimCamera::~SimCamera() {
  // Closing and resetting to -1 under the lock keeps interrupt() from shutting down a number the
  // system has since reused.
  std::lock_guard lock(m_closeLock);
  ::close(m_socket);
  m_socket = -1;
}

ReadResult SimCamera::read(SourceFrame& frame, std::string& error) {
  if (m_interrupted) return ReadResult::Interrupted;
  const uint8_t request = simcamera::kFrameRequest;
  uint8_t header[simcamera::kFrameHeaderBytes];
  FramePtr picture = allocateFrame(m_format.width, m_format.height, AV_PIX_FMT_RGB24);
  if (!picture) {
    error = "out of memory";
    return ReadResult::Failed;
  }
  bool received = simcamera::SendAll(m_socket, &request, 1) && simcamera::ReceiveAll(m_socket, header, sizeof header);
  const size_t rowBytes = size_t(m_format.width) * 3;
  // Rows are packed on the wire but may be padded in the frame: a row of 10 pixels is 30 bytes,
  // whatever linesize says.
  for (int y = 0; received && y < m_format.height; ++y) {
    received = simcamera::ReceiveAll(m_socket, picture->data[0] + int64_t(y) * picture->linesize[0], rowBytes);
  }
  // Checked before `received`, because interrupt() makes the transfer fail and that must not count
  // as a lost camera.
  if (m_interrupted) return ReadResult::Interrupted;
  if (!received) {
    error = "the simulator stopped serving the camera";
    return ReadResult::Failed;
  }
  // The time follows the 8-byte index. Times count from the first frame: 5000000 then 5033333 give
  // 0 and 33333.
  const int64_t timeUs = int64_t(simcamera::GetU64(header + 8));
  if (m_firstUs < 0) m_firstUs = timeUs;
  frame.frame = std::move(picture);
  frame.timeUs = timeUs - m_firstUs;
  return ReadResult::Frame;
}

void SimCamera::interrupt() {
  // Set before the shutdown, so that a read() woken by it finds the flag.
  m_interrupted = true;
  std::lock_guard lock(m_closeLock);
  if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
}

}  // namespace vidgrab
