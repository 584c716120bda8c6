#pragma once
// A plain raw-mode terminal client for the simulator's tests: it speaks to the boards with
// hand-made frames, without the driver.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace orvo::sim::testing {

using Bytes = std::vector<std::uint8_t>;

// A request frame for axis 0 with its checksum.
Bytes Request(int address, std::uint8_t opcode, const std::vector<std::uint16_t>& data = {});

class TerminalClient {
 public:
  // Opens the device in raw mode at the given termios speed constant (B38400, ...).
  TerminalClient(const std::string& path, unsigned speed);

  bool IsOpen() const { return static_cast<bool>(m_fd); }

  // Sends the request and reads `count` bytes (fewer when they do not come within `wait`).
  Bytes Exchange(const Bytes& request, std::size_t count,
                 std::chrono::milliseconds wait = std::chrono::seconds(2));

 private:
  platform::UniqueFd m_fd;
};

}  // namespace orvo::sim::testing
