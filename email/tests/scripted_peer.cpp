/*
 * Plays a list of steps as a TCP server, on a thread that the constructor starts and the
 * destructor ends. The thread alone uses the connection and the bytes read ahead; the transcript
 * is shared with the test and guarded by a lock. Waits for the client also watch an event
 * descriptor, so the destructor can wake them and join. In the step loop a return ends the script,
 * while a break moves on to the next step.
 */
#include "email/tests/scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orvo::email::testing {

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script)
    : m_script(std::move(script)),
      m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      m_stop(::eventfd(0, EFD_CLOEXEC)) {
  // The port stays 0, which lets the kernel pick a free one; getsockname then tells which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(m_listener.Get(), 4);
  socklen_t size = sizeof address;
  ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &size);
  m_port = ntohs(address.sin_port);
  // Started last, when the listener and the port are ready. A client that connects before the
  // Accept step waits in the listen queue.
  m_thread = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  const std::uint64_t one = 1;
  // Nobody reads this counter, so it stays readable and stops later waits as well as the current
  // one.
  [[maybe_unused]] auto written = ::write(m_stop.Get(), &one, sizeof one);
  Join();
}

void ScriptedPeer::Join() {
  // A test may have joined already; the destructor's second call then does nothing.
  if (m_thread.joinable()) m_thread.join();
}

std::vector<std::string> ScriptedPeer::Transcript() {
  std::lock_guard lock(m_lock);
  return m_transcript;
}

bool ScriptedPeer::ReadLine(int fd, std::string* line) {
  for (;;) {
    // Bytes after the first line end stay for the next call: with "A\r\nB\r\n" pending, this call
    // gives "A" and the next gives "B" without reading.
    const auto end = m_pending.find('\n');
    if (end != std::string::npos) {
      *line = m_pending.substr(0, end);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      m_pending.erase(0, end + 1);
      return true;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    char block[4096];
    const ssize_t got = ::recv(fd, block, sizeof block, 0);
    if (got <= 0) return false;
    m_pending.append(block, static_cast<std::size_t>(got));
  }
}

void ScriptedPeer::Run() {
  platform::UniqueFd connection;
  for (const PeerStep& step : m_script) {
    switch (step.kind) {
      case PeerStep::Kind::Accept: {
        pollfd fds[2] = {{m_listener.Get(), POLLIN, 0}, {m_stop.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) return;
        connection = platform::UniqueFd(::accept4(m_listener.Get(), nullptr, nullptr,
                                                  SOCK_CLOEXEC));
        // Half a line left by the previous client must not be put before the new client's first
        // line.
        m_pending.clear();
        break;
      }
      case PeerStep::Kind::Send:
        ::send(connection.Get(), step.text.data(), step.text.size(), MSG_NOSIGNAL);
        break;
      case PeerStep::Kind::Drip:
        for (const char c : step.text) {
          // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the
          // whole test program.
          if (::send(connection.Get(), &c, 1, MSG_NOSIGNAL) != 1) return;
          std::this_thread::sleep_for(std::chrono::microseconds(300));  // one byte per segment
        }
        break;
      case PeerStep::Kind::Line: {
        std::string line;
        if (!ReadLine(connection.Get(), &line)) return;
        // Locked only after the line is complete, so Transcript is not held up while the client is
        // silent.
        std::lock_guard lock(m_lock);
        m_transcript.push_back(line);
        break;
      }
      case PeerStep::Kind::UntilDot: {
        std::string line;
        do {
          if (!ReadLine(connection.Get(), &line)) return;
          std::lock_guard lock(m_lock);
          m_transcript.push_back(line);
        } while (line != ".");
        break;
      }
      case PeerStep::Kind::Flood:
        for (;;) {
          pollfd fds[2] = {{connection.Get(), POLLOUT, 0}, {m_stop.Get(), POLLIN, 0}};
          if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) return;
          // This leaves the endless loop only; the script goes on after the client has gone.
          if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) break;
          if (::send(connection.Get(), step.text.data(), step.text.size(), MSG_NOSIGNAL) < 0) break;
        }
        break;
      case PeerStep::Kind::Close:
        connection.Close();
        break;
      case PeerStep::Kind::Hold: {
        char byte;
        pollfd fds[2] = {{connection.Get(), POLLIN, 0}, {m_stop.Get(), POLLIN, 0}};
        // Whatever the client still sends is read and dropped, until recv reports the close or an
        // error.
        while (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN) == 0 &&
               ::recv(connection.Get(), &byte, 1, 0) > 0) {
        }
        break;
      }
    }
  }
}

}  // namespace orvo::email::testing
