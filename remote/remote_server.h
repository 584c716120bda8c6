#pragma once
// The robot side of remote control: listens on the remote-control port, serves one controlling
// PC at a time, checks logins and listens again when the controller leaves.
//
// Login: while no controller is logged in, several hosts may wait for their login at once
// (login_gate.h): a host that stays silent, dribbles its login or guesses passwords cannot keep
// the owner out. The first packet must be RP_LOGIN with "20 <digest>"; logins are checked
// within one budget shared by every host and address. A refusal goes out only after a delay
// that grows with the refusals this address has had (1 s, 2 s, 4 s ... 16 s), and the host's
// socket is then shut down for writing, so the refusal reaches it before the close; a refused
// host waiting for its answer is the first to make room for a new one. A host that has not
// logged in within 10 s is dropped. Once a host is logged in, the others are let go and nothing
// listens until it leaves. An established controller that sends nothing for 10 s (it keeps the
// link alive every 0.5 s) counts as lost. Digests are compared in constant time. Packets other
// than the login from a host that has not logged in are logged at a bounded rate (a few at
// once, then one a second; the rest are said once and counted), and so are the lines of hosts
// coming and going before login.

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
#include "remote/login_gate.h"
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

// Hosts that may wait for their login at once, and the checks of logins all hosts share.
inline constexpr std::size_t kMaxPendingHosts = 8;
inline constexpr std::uint32_t kLoginCheckBurst = 8;
inline constexpr std::uint32_t kLoginChecksPerSecond = 4;

class CRemoteServer final : public CRemoteConnection {
 public:
  // `clock` (of the log's rate; null: the system's) must outlive the server. The login
  // deadlines, refusal delays and the login checks' budget count the ticks.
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
  struct PendingHost;
  // Serves the hosts that wait for their login until one logs in (its socket) or the server
  // is stopped (invalid).
  platform::UniqueFd AwaitLogin(int listener);
  void AdmitHosts(int listener, CLoginGate& gate, std::map<CLoginGate::PeerId, PendingHost>& hosts);
  // Reads what the host sent, a bounded amount; false when it is to go.
  bool ReadLogin(CLoginGate::PeerId id, PendingHost& host, CLoginGate& gate);
  // The login text of a whole RP_LOGIN packet; false when the host is to go.
  void TakeLoginText(CLoginGate::PeerId id, PendingHost& host, CLoginGate& gate);
  void Refuse(PendingHost& host, std::uint32_t type);
  // The host goes: logged with `reason` (none: it left), the closed message posted.
  void Drop(PendingHost& host, const char* reason);
  // A line of a host coming or going before login, within the rate of such lines.
  void LogHostLine(const std::string& line);
  void LogStrayPacket(PendingHost& host);
  void LogStrayCount(std::uint64_t dropped);
  std::uint64_t NowTicks() const { return m_ticks.load(); }

  const ServerTimings m_timings;
  std::uint16_t m_port = 0;
  std::string m_digest;
  std::atomic<std::uint16_t> m_boundPort{0};
  platform::Event m_listening{platform::Event::Mode::Manual, false};

  CLoginBackoff m_refusals;
  const platform::MonotonicClock& m_clock;
  app::CLogRateLimit m_hostLog;       // server thread
  CLoginGate::PeerId m_nextHost = 0;  // server thread
  std::atomic<std::uint64_t> m_ticks{0};  // counted by the ticker
};

}  // namespace orvo::remote
