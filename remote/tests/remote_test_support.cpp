/*
 * Lets a test play the GUI thread, the clock and the far end of a connection. Messages reach the
 * harness's dispatcher and are recorded only while the test pumps, so counts change during
 * PumpUntil and not in the background. Time advances through grants that Step hands to threads
 * blocked in WaitTick. The socket helpers build and read packets without the packet class, so they
 * check the wire format independently; failed set-up throws, while reads report a closed peer or a
 * time-out in their result.
 */
#include "remote/tests/remote_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>

#include "app/app_log.h"
#include "platform/little_endian.h"

namespace orvo::remote::testing {

using platform::MessageKind;
using platform::UniqueFd;

// The log file is chosen before logging is enabled, so the first line already lands in this
// harness's directory.
RemoteHarness::RemoteHarness() {
  app::LogSetFile(m_dir.File("orvo.log"));
  app::LogSetEnabled(true);
  const MessageKind kinds[] = {
      MessageKind::WM_RC_SERVER_CONNECTED, MessageKind::WM_RC_SERVER_PACKET, MessageKind::WM_RC_SERVER_CLOSED,
      MessageKind::WM_RC_SERVER_TICK,      MessageKind::WM_RC_CLIENT_CONNECTED, MessageKind::WM_RC_CLIENT_PACKET,
      MessageKind::WM_RC_CLIENT_CLOSED,    MessageKind::WM_RC_CLIENT_TICK};
  for (MessageKind kind : kinds) {
    m_dispatcher.SetHandler(kind, [this](platform::GuiMessage& message) -> std::intptr_t {
      m_messages.push_back({message.kind, message.wParam, message.lParam});
      return 0;
    });
  }
}

// The body runs before the members are destroyed, so logging has stopped by the time m_dir goes
// away.
RemoteHarness::~RemoteHarness() {
  app::LogSetEnabled(false);
  app::LogSetFile("");
}

// The condition is tested before the clock, so one that already holds succeeds without pumping.
// The 20 ms waits also catch conditions that no message announces, such as a child process ending.
bool RemoteHarness::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    m_dispatcher.WaitAndPump(std::chrono::milliseconds(20));
  }
  return true;
}

int RemoteHarness::Count(MessageKind kind) const {
  int count = 0;
  for (const auto& message : m_messages) count += message.kind == kind ? 1 : 0;
  return count;
}

std::string RemoteHarness::LogText() const { return platform::testing::ReadFileText(m_dir.File("orvo.log")); }

std::size_t RemoteHarness::CountLogged(const std::string& text) const {
  const std::string log = LogText();
  std::size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

bool SteppedTickTimer::WaitTick(platform::Event& stop) {
  std::unique_lock lock(m_lock);
  ++m_waiting;
  m_changed.notify_all();
  // The stop event has no link to this lock: it is looked at every few milliseconds.
  while (m_grants == 0 && !stop.IsSet()) m_changed.wait_for(lock, std::chrono::milliseconds(5));
  --m_waiting;
  // The grant decides, not the stop event: a tick granted just before a stop is still taken, so
  // the Step that gave it can return true.
  if (m_grants == 0) {
    m_changed.notify_all();
    return false;
  }
  --m_grants;
  ++m_taken;
  m_changed.notify_all();
  return true;
}

bool SteppedTickTimer::Step(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_lock);
  // A waiter counts only if no earlier grant is meant for it. With one waiter and one grant still
  // open, 1 > 1 fails and Step waits on.
  if (!m_changed.wait_for(lock, limit, [this] { return m_waiting > m_grants; })) return false;
  // The count is read under the lock before the grant is given, so the tick can't be taken
  // unnoticed.
  const std::uint64_t taken = m_taken;
  ++m_grants;
  m_changed.notify_all();
  return m_changed.wait_for(lock, limit, [&] { return m_taken > taken; });
}

int SteppedTickTimer::Waiting() const {
  std::lock_guard lock(m_lock);
  return m_waiting;
}

void SocketConnection::Open(UniqueFd socket) {
  // An earlier run must end before its socket member is replaced. The new socket and state are set
  // ahead of Start because Run moves the socket out.
  Stop();
  ::fcntl(socket.Get(), F_SETFL, ::fcntl(socket.Get(), F_GETFL) | O_NONBLOCK);
  m_socket = std::move(socket);
  SetState(kEstablished);
  BeginRun();
  Start();
}

std::pair<UniqueFd, UniqueFd> LoopbackPair() {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.Get(), 1) != 0 ||
      ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("loopback listener");
  }
  // One thread can connect before it accepts, because the kernel completes the handshake through
  // the listen backlog.
  UniqueFd a = ConnectLoopback(ntohs(address.sin_port));
  UniqueFd b(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!b) throw std::runtime_error("loopback accept");
  return {std::move(a), std::move(b)};
}

UniqueFd ConnectLoopback(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("loopback connect");
  }
  return fd;
}

// The length isn't checked against the type, so tests can also build packets that break the
// bounds.
std::vector<std::uint8_t> PacketBytes(std::uint32_t type, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> bytes;
  platform::AppendLe32(bytes, type);
  platform::AppendLe32(bytes, static_cast<std::uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

void WriteBytes(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error and an exception instead of a SIGPIPE that would end the test process.
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) throw std::runtime_error("send");
    done += static_cast<std::size_t>(sent);
  }
}

namespace {

// 1 read, 0 closed, -1 time-out or error.
int ReadFully(int fd, std::uint8_t* out, std::size_t size, std::chrono::steady_clock::time_point end) {
  // A size of zero returns 1 without touching the socket, which is how a packet without data
  // completes after its header.
  while (size > 0) {
    // The end is a fixed point in time, so many small reads share one limit instead of restarting
    // it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
    const ssize_t got = ::recv(fd, out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    // A reset counts as a close, since a peer that closes with unread data can cause one.
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return 0;
    if (got < 0) return -1;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return 1;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> ReadPacket(int fd, std::chrono::milliseconds limit) {
  // The header and the data share this one deadline.
  const auto end = std::chrono::steady_clock::now() + limit;
  std::uint8_t header[8];
  if (ReadFully(fd, header, 8, end) != 1) return std::nullopt;
  std::vector<std::uint8_t> data(platform::LoadLe32(header + 4));
  if (ReadFully(fd, data.data(), data.size(), end) != 1) return std::nullopt;
  return std::pair{platform::LoadLe32(header), std::move(data)};
}

bool PeerCloses(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::uint8_t byte;
  for (;;) {
    const int result = ReadFully(fd, &byte, 1, end);
    // A received byte is discarded and the loop goes on; a close gives true, a time-out or error
    // false.
    if (result != 1) return result == 0;
  }
}

}  // namespace orvo::remote::testing
