#pragma once
// A text-interface client for the tests: a loopback socket read line by line while the test
// pumps the GUI thread, and a virtual clock.

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "remote/api_connection.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote::testing {

class VirtualClock {
 public:
  ApiClock Clock() {
    return [this] { return std::chrono::milliseconds(m_now.load()); };
  }
  void Advance(std::chrono::milliseconds step) { m_now.fetch_add(step.count()); }

 private:
  std::atomic<std::int64_t> m_now{1000000};
};

class LineClient {
 public:
  explicit LineClient(std::uint16_t port) : m_fd(ConnectLoopback(port)) {}
  int Fd() const { return m_fd.Get(); }
  void Send(const std::string& bytes) {
    WriteBytes(m_fd.Get(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }
  // A complete line (without "\r\n") when one has arrived; never blocks.
  bool TryReadLine(std::string& line) {
    for (;;) {
      const std::size_t end = m_buffer.find("\r\n");
      if (end != std::string::npos) {
        line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        return true;
      }
      char block[4096];
      const ssize_t got = ::recv(m_fd.Get(), block, sizeof block, MSG_DONTWAIT);
      if (got <= 0) {
        if (got == 0) m_closed = true;
        return false;
      }
      m_buffer.append(block, static_cast<std::size_t>(got));
    }
  }
  bool Closed() const { return m_closed; }
  void Close() { m_fd.Close(); }

 private:
  platform::UniqueFd m_fd;
  std::string m_buffer;
  bool m_closed = false;
};

}  // namespace orvo::remote::testing
