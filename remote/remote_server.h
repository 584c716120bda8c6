#pragma once
// The robot side of remote control: listens on the remote-control port, serves one controlling
// PC at a time, checks its login and listens again when it leaves.
//
// Login: the first packet must be RP_LOGIN with "20 <digest>". A refusal goes out only after a
// delay that grows with the refusals this address has had (1 s, 2 s, 4 s ... 16 s), and the
// connection is then shut down for writing, so the refusal reaches the peer before the close.
// A host that has not logged in within 10 s is dropped; an established controller that sends
// nothing for 10 s (it keeps the link alive every 0.5 s) counts as lost. Digests are compared
// in constant time. Packets other than the login from a host that has not logged in are logged
// at a bounded rate (a few at once, then one a second; the rest are said once and counted).

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/log_rate_limit.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "remote/login_backoff.h"
#include "remote/remote_connection.h"

namespace orvo::remote {

// The server's time limits, in ticks of 100 ms.
struct ServerTimings {
  std::uint32_t loginDeadline = 100;  // 10 s to log in
  std::uint32_t silentPeer = 100;     // 10 s without a byte from an established controller
  std::uint32_t refusalDelay = 10;    // the first refusal from an address after 1 s ...
  std::uint32_t maxRefusalShift = 4;  // ... doubling with each further one, up to 16 s
  std::uint32_t refusalLinger = 20;   // then 2 s for the host to read it and close
};

class CRemoteServer final : public CRemoteConnection {
 public:
  // `clock` (of the log's rate; null: the system's) must outlive the server.
  CRemoteServer(platform::GuiDispatcher& owner, RemoteTickTimer* timer = nullptr, ServerTimings timings = {},
                const platform::MonotonicClock* clock = nullptr);
  ~CRemoteServer() override;

  // Stops the connection, keeps port and digest, state 1, starts the server thread. Port 0
  // takes a free port (ListeningPort tells which) and keeps it for later listens.
  void Listen(std::uint16_t port, const std::string& digest);
  // RP_LOGOUT: stops the connection, logs it, listens again with the same port and digest.
  void Logout();
  // The port that is (or was last) bound; 0 before the first bind.
  std::uint16_t ListeningPort() const { return m_boundPort.load(); }
  // Waits until the server thread listens (or gave up); true when it listens. For tests.
  bool WaitListening(std::chrono::milliseconds timeout);
  // The refusals per address, shared with the text command server's login.
  CLoginBackoff& Refusals() { return m_refusals; }

 protected:
  unsigned Run() override;
  PacketResult OnPacket(const CRemotePacket& packet) override;
  void OnTicked() override;

 private:
  PacketResult CheckLogin(const CRemotePacket& packet);
  void Refuse(std::uint32_t type);
  // A packet other than the login before login, within the log's rate.
  void LogStrayPacket();
  // How many stray packets were not logged (when any).
  static void LogStrayCount(std::uint64_t dropped);

  const ServerTimings m_timings;
  std::uint16_t m_port = 0;
  std::string m_digest;
  std::atomic<std::uint16_t> m_boundPort{0};
  platform::Event m_listening{platform::Event::Mode::Manual, false};

  // The host being served (connection thread) and the refusals per address.
  in_addr_t m_peerAddress = 0;
  bool m_refused = false;
  CLoginBackoff m_refusals;
  const platform::MonotonicClock& m_clock;
  std::optional<app::CLogRateLimit> m_strayLog;  // of the host being served
  // Ticker thread: the login deadline and a refusal waiting for its delay.
  std::atomic<std::int32_t> m_loginTicksLeft{0};
  std::atomic<std::int32_t> m_refusalTicksLeft{0};
  std::atomic<std::uint32_t> m_pendingRefusal{app::RP_NONE};
};

}  // namespace orvo::remote
