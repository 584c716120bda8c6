#include "sim/tests/terminal_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "sim/wire_protocol.h"

namespace orvo::sim::testing {

Bytes Request(int address, std::uint8_t opcode, const std::vector<std::uint16_t>& data) {
  Bytes bytes{static_cast<std::uint8_t>(address), 0, 0, opcode};
  for (const std::uint16_t word : data) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
  }
  bytes[1] = wire::ChecksumByte(bytes);
  return bytes;
}

TerminalClient::TerminalClient(const std::string& path, unsigned speed)
    : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  termios t{};
  if (!m_fd || tcgetattr(m_fd.Get(), &t) != 0) return;
  cfmakeraw(&t);
  cfsetspeed(&t, static_cast<speed_t>(speed));
  tcsetattr(m_fd.Get(), TCSANOW, &t);
}

Bytes TerminalClient::Exchange(const Bytes& request, std::size_t count,
                               std::chrono::milliseconds wait) {
  Bytes reply;
  if (::write(m_fd.Get(), request.data(), request.size()) !=
      static_cast<ssize_t>(request.size())) {
    return reply;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (reply.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{m_fd.Get(), POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    std::uint8_t byte;
    if (::read(m_fd.Get(), &byte, 1) == 1) reply.push_back(byte);
  }
  return reply;
}

}  // namespace orvo::sim::testing
