#pragma once
// The wire between the simulated-room camera (the simulator's side) and the capture library's
// stand-in camera, over a Unix stream socket. Every number is little-endian.
//
//   camera -> simulator  hello:   "OSC1", camera (u32), width (u32), height (u32), fps (u32)
//   simulator -> camera  answer:  "OSC1", status (u32), width (u32), height (u32), fps (u32)
//   camera -> simulator  request: one byte 'F' for each frame wanted
//   simulator -> camera  frame:   index (u64), time in microseconds (u64), then width x height
//                                 RGB pixels (3 bytes each), top row first, rows packed
//
// Width and height 0 and fps 0 in the hello ask for the simulator's defaults; the answer gives
// what it serves. A frame is answered when it is due on the simulator's clock at the frame
// rate; frames the camera did not ask for in time are skipped, as a live camera drops them.
// The simulator ends the stream by closing the socket.

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vidgrab::simcamera {

inline constexpr char kMagic[4] = {'O', 'S', 'C', '1'};
inline constexpr std::uint8_t kFrameRequest = 'F';
inline constexpr std::size_t kHelloBytes = 20;
inline constexpr std::size_t kFrameHeaderBytes = 16;

enum Camera : std::uint32_t { kVisionCamera = 0, kObstacleCamera = 1 };

enum Status : std::uint32_t { kStatusOk = 0, kStatusNoSuchCamera = 1 };

struct Hello {
  std::uint32_t camera = 0;  // the camera, or the status in an answer
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps = 0;
};

inline void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void PutU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint32_t GetU32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
  return value;
}
inline std::uint64_t GetU64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

inline std::array<std::uint8_t, kHelloBytes> EncodeHello(const Hello& hello) {
  std::array<std::uint8_t, kHelloBytes> bytes{};
  std::memcpy(bytes.data(), kMagic, 4);
  PutU32(bytes.data() + 4, hello.camera);
  PutU32(bytes.data() + 8, hello.width);
  PutU32(bytes.data() + 12, hello.height);
  PutU32(bytes.data() + 16, hello.fps);
  return bytes;
}

// False when the bytes do not start with the magic.
inline bool DecodeHello(const std::uint8_t* bytes, Hello& hello) {
  if (std::memcmp(bytes, kMagic, 4) != 0) return false;
  hello.camera = GetU32(bytes + 4);
  hello.width = GetU32(bytes + 8);
  hello.height = GetU32(bytes + 12);
  hello.fps = GetU32(bytes + 16);
  return true;
}

// Whole reads and writes on a socket, going on after partial transfers and EINTR; false at the
// end of the stream or on an error.
inline bool ReceiveAll(int socket, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(socket, data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

inline bool SendAll(int socket, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace vidgrab::simcamera
