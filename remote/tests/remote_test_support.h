#pragma once
// Shared by the remote-control tests: a GUI thread that records the connections' messages,
// the application log in a fresh file, loopback sockets and packets read and written by hand.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"
#include "platform/unique_fd.h"
#include "remote/remote_connection.h"

namespace orvo::remote::testing {

struct PostedMessage {
  platform::MessageKind kind;
  std::intptr_t wParam;
  std::intptr_t lParam;
};

class RemoteHarness {
 public:
  RemoteHarness();
  ~RemoteHarness();

  platform::PlainLoopDispatcher& Dispatcher() { return m_dispatcher; }
  // Pumps the GUI thread's messages until `done` holds; false when `limit` passed first.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
  int Count(platform::MessageKind kind) const;
  const std::vector<PostedMessage>& Messages() const { return m_messages; }
  std::string LogText() const;
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  // How many times the log holds `text`.
  std::size_t CountLogged(const std::string& text) const;
  const platform::testing::TempDir& Dir() const { return m_dir; }

 private:
  platform::testing::TempDir m_dir;
  platform::PlainLoopDispatcher m_dispatcher;
  std::vector<PostedMessage> m_messages;
};

// A tick timer the test steps: each Step lets one thread that waits for a tick through, once
// it waits, and returns when that thread has taken the tick (a virtual 100 ms).
class SteppedTickTimer final : public RemoteTickTimer {
 public:
  bool WaitTick(platform::Event& stop) override;
  // False when no thread came to wait within `limit`.
  bool Step(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The number of threads waiting for a tick now.
  int Waiting() const;

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  int m_waiting = 0;
  int m_grants = 0;
  std::uint64_t m_taken = 0;
};

// The messages of the test connections.
inline constexpr RemoteMessages kTestMessages{
    platform::MessageKind::WM_RC_SERVER_CONNECTED, platform::MessageKind::WM_RC_SERVER_PACKET,
    platform::MessageKind::WM_RC_SERVER_CLOSED, platform::MessageKind::WM_RC_SERVER_TICK};

// A connection on a socket the test made, established at once; every packet is kept unless
// `onPacket` says otherwise.
class SocketConnection final : public CRemoteConnection {
 public:
  explicit SocketConnection(platform::GuiDispatcher& owner, RemoteTickTimer* timer = nullptr)
      : CRemoteConnection(owner, kTestMessages, timer) {}
  ~SocketConnection() override { Stop(); }
  void Open(platform::UniqueFd socket);
  using CRemoteConnection::SetSilenceLimit;
  std::function<PacketResult(const CRemotePacket&)> onPacket;

 protected:
  unsigned Run() override { return RunConnection(std::move(m_socket)); }
  PacketResult OnPacket(const CRemotePacket& packet) override { return onPacket ? onPacket(packet) : kKeepPacket; }

 private:
  platform::UniqueFd m_socket;
};

// Two connected TCP sockets on 127.0.0.1 (blocking).
std::pair<platform::UniqueFd, platform::UniqueFd> LoopbackPair();
// A blocking socket connected to 127.0.0.1:port.
platform::UniqueFd ConnectLoopback(std::uint16_t port);
std::vector<std::uint8_t> PacketBytes(std::uint32_t type, std::span<const std::uint8_t> data = {});
void WriteBytes(int fd, std::span<const std::uint8_t> bytes);
// One packet read from a blocking socket; nullopt when the peer closed or `limit` passed.
std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> ReadPacket(
    int fd, std::chrono::milliseconds limit = std::chrono::seconds(20));
// True when the peer closed the socket (end of stream or reset) within `limit`, ignoring what it sent.
bool PeerCloses(int fd, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace orvo::remote::testing
