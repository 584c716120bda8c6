#include "remote/remote_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/app_log.h"
#include "platform/little_endian.h"
#include "remote/socket_support.h"

namespace orvo::remote {

using namespace app;

namespace {

constexpr RemoteMessages kServerMessages{
    platform::MessageKind::WM_RC_SERVER_CONNECTED, platform::MessageKind::WM_RC_SERVER_PACKET,
    platform::MessageKind::WM_RC_SERVER_CLOSED, platform::MessageKind::WM_RC_SERVER_TICK};

// Stray packets before login: so many logged at once, then so many a second.
constexpr std::uint32_t kStrayLogBurst = 5;
constexpr std::uint32_t kStrayLogPerSecond = 1;
// What one host may send in one turn of the login loop.
constexpr std::size_t kMaxLoginReadPerTurn = 4096;
// Hosts accepted in one turn of the login loop.
constexpr int kMaxAcceptsPerTurn = 4;
// The lines of hosts coming and going before login (a host that reconnects without pause would
// write them without end): so many at once, then so many a second.
constexpr std::uint32_t kHostLogBurst = 200;
constexpr std::uint32_t kHostLogPerSecond = 10;
constexpr std::uint64_t kTickMs = 100;

}  // namespace

// A host waiting for its login: its socket, the packet being read, its refusal.
struct CRemoteServer::PendingHost {
  platform::UniqueFd fd;
  in_addr_t address = 0;
  std::uint64_t admittedTick = 0;
  std::uint8_t header[kPacketHeaderSize] = {};
  std::vector<std::uint8_t> body;
  std::size_t received = 0;  // of the packet, header included
  std::string digest;        // of a whole login waiting for its check
  bool awaitingCheck = false;  // nothing more is read until then: what follows is the controller's
  bool refused = false;
  std::uint32_t answer = RP_NONE;  // the refusal to send once it is due
  std::uint64_t answerTick = 0;
  bool answered = false;
  std::uint64_t leaveTick = 0;  // answered: the host is let go then
  std::optional<CLogRateLimit> strayLog;
};

CRemoteServer::CRemoteServer(platform::GuiDispatcher& owner, RemoteTickTimer* timer, ServerTimings timings,
                             const platform::MonotonicClock* clock)
    : CRemoteConnection(owner, kServerMessages, timer),
      m_timings(timings),
      m_clock(clock != nullptr ? *clock : platform::SystemMonotonicClock()),
      m_hostLog(m_clock, kHostLogBurst, kHostLogPerSecond) {}

CRemoteServer::~CRemoteServer() { Stop(); }

void CRemoteServer::Listen(std::uint16_t port, const std::string& digest) {
  Stop();
  m_port = port;
  m_boundPort.store(0);
  m_digest = digest;
  m_listening.Reset();
  SetState(kLoggingIn);
  BeginRun();
  Start();
}

void CRemoteServer::Logout() {
  Stop();
  LogPrintf("Remote control host has logged out");
  Listen(m_boundPort.load() != 0 ? m_boundPort.load() : m_port, m_digest);
}

bool CRemoteServer::WaitListening(std::chrono::milliseconds timeout) {
  return m_listening.WaitFor(timeout) && m_boundPort.load() != 0 && !HasEnded();
}

unsigned CRemoteServer::Run() {
  for (;;) {
    // Listen: a new socket each time, so that nothing listens while a controller is served.
    const std::uint16_t port = m_boundPort.load() != 0 ? m_boundPort.load() : m_port;
    std::uint16_t bound = 0;
    platform::UniqueFd listener = ListenOnAllAddresses(port, bound);
    if (!listener) {
      LogPrintf("Remote control server socket failed: %s", std::strerror(errno));
      PostMessage(Messages().closed, 1);
      SetState(kIdle);
      m_listening.Set();
      return 0;
    }
    m_boundPort.store(bound);
    LogPrintf("Listening for incoming remote control requests on port %d", bound);
    m_listening.Set();

    platform::UniqueFd host = AwaitLogin(listener.Get());
    if (!host) return 1;  // stopped
    listener.Close();
    m_listening.Reset();

    SetSilenceLimit(m_timings.silentPeer);
    if (RunConnection(std::move(host)) == 1) return 1;
    SetState(kLoggingIn);
    LogPrintf("Remote control host terminated connection");
  }
}

platform::UniqueFd CRemoteServer::AwaitLogin(int listener) {
  const LoginGateLimits limits{.maxPending = kMaxPendingHosts,
                               .loginDeadlineMs = m_timings.loginDeadline * kTickMs,
                               .guessBurst = kLoginCheckBurst,
                               .guessesPerSecond = kLoginChecksPerSecond};
  CLoginGate gate(limits, NowTicks() * kTickMs);
  std::map<CLoginGate::PeerId, PendingHost> hosts;
  StartTicks();
  platform::UniqueFd loggedIn;
  for (;;) {
    std::vector<pollfd> fds = {{StopFd(), POLLIN, 0}, {WakeFd(), POLLIN, 0}, {listener, POLLIN, 0}};
    std::vector<CLoginGate::PeerId> order;
    for (const auto& [id, host] : hosts) {
      if (host.awaitingCheck) continue;
      fds.push_back({host.fd.Get(), POLLIN, 0});
      order.push_back(id);
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      LogPrintf("Remote control server failed: poll: %s", std::strerror(errno));
      break;
    }
    if (fds[0].revents != 0) {
      hosts.clear();  // stopped: the hosts go without a word
      break;
    }
    if (fds[1].revents != 0) DrainEventFd(WakeFd());
    // What the waiting hosts sent is read before new hosts come in (and may take a place).
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (fds[i + 3].revents == 0) continue;
      const auto found = hosts.find(order[i]);
      if (found == hosts.end()) continue;
      if (!ReadLogin(found->first, found->second, gate)) {
        gate.Forget(found->first);
        hosts.erase(found);
      }
    }
    if (fds[2].revents != 0) AdmitHosts(listener, gate, hosts);

    const std::uint64_t now = NowTicks();
    for (const CLoginGate::PeerId id : gate.Expired(now * kTickMs)) {
      Drop(hosts.at(id), "The remote control host did not log in in time; connection closed");
      hosts.erase(id);
    }
    // Refusals that are due, and refused hosts whose time to read them is over.
    for (auto it = hosts.begin(); it != hosts.end();) {
      PendingHost& host = it->second;
      if (host.refused && !host.answered && now >= host.answerTick) {
        const CRemotePacket answer(host.answer, {});
        // 8 bytes into a socket that has sent nothing yet: they fit.
        (void)::send(host.fd.Get(), answer.WireBytes().data(), answer.WireBytes().size(), MSG_NOSIGNAL);
        ::shutdown(host.fd.Get(), SHUT_WR);
        host.answered = true;
        host.leaveTick = now + m_timings.refusalLinger;
      }
      if (host.answered && now >= host.leaveTick) {
        Drop(host, "The remote control host did not log in in time; connection closed");
        gate.Forget(it->first);
        it = hosts.erase(it);
      } else {
        ++it;
      }
    }
    // The logins the budget lets through now, in the order they came.
    while (const auto id = gate.NextCheck(now * kTickMs)) {
      PendingHost& host = hosts.at(*id);
      if (!m_digest.empty() && DigestsEqual(m_digest, host.digest)) {
        loggedIn = std::move(host.fd);
        LogStrayCount(host.strayLog->TakeDropped());
        m_refusals.Forget(host.address);
        hosts.erase(*id);
        break;
      }
      LogPrintf("Incorrect remote control password");
      host.awaitingCheck = false;
      Refuse(host, RP_LOGIN_BAD_PASSWORD);
      gate.Refused(*id);
    }
    if (loggedIn) break;
  }
  StopTicks();
  // The hosts still waiting are let go: one controller at a time.
  for (auto& [id, host] : hosts) Drop(host, loggedIn ? "Remote control host let go: another host logged in" : nullptr);
  if (!loggedIn) return {};
  LogPrintf("Remote control password verified, remote control established");
  SendLoginPacket(RP_LOGIN_ACCEPTED);
  SetState(kEstablished);
  PostMessage(Messages().established);
  return loggedIn;
}

void CRemoteServer::AdmitHosts(int listener, CLoginGate& gate, std::map<CLoginGate::PeerId, PendingHost>& hosts) {
  for (int accepted = 0; accepted < kMaxAcceptsPerTurn; ++accepted) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none waiting (or a transient error: the next turn tries again)
    LogHostLine("Incoming remote control connection request from host at address " + DottedAddress(peer));
    const CLoginGate::PeerId id = ++m_nextHost;
    if (const auto victim = gate.Admit(id, NowTicks() * kTickMs)) {
      Drop(hosts.at(*victim), "Remote control host let go to make room for another");
      hosts.erase(*victim);
    }
    PendingHost& host = hosts[id];
    host.fd = platform::UniqueFd(fd);
    host.address = peer.sin_addr.s_addr;
    host.admittedTick = NowTicks();
    host.strayLog.emplace(m_clock, kStrayLogBurst, kStrayLogPerSecond);
    // A login that came with the connection is taken at once: a whole login is no longer
    // among the silent hosts that make room for newcomers.
    if (!ReadLogin(id, host, gate)) {
      gate.Forget(id);
      hosts.erase(id);
    }
  }
}

bool CRemoteServer::ReadLogin(CLoginGate::PeerId id, PendingHost& host, CLoginGate& gate) {
  for (std::size_t readThisTurn = 0; readThisTurn < kMaxLoginReadPerTurn && !host.awaitingCheck;) {
    std::uint8_t* target;
    std::size_t wanted;
    if (host.received < kPacketHeaderSize) {
      target = host.header + host.received;
      wanted = kPacketHeaderSize - host.received;
    } else {
      target = host.body.data() + (host.received - kPacketHeaderSize);
      wanted = host.body.size() - (host.received - kPacketHeaderSize);
    }
    if (wanted > 0) {
      const ssize_t got = ::recv(host.fd.Get(), target, wanted, 0);
      if (got == 0) {
        Drop(host, nullptr);  // it left
        return false;
      }
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        LogPrintf("Remote control connection failed: recv: %s", std::strerror(errno));
        Drop(host, nullptr);
        return false;
      }
      host.received += static_cast<std::size_t>(got);
      readThisTurn += static_cast<std::size_t>(got);
      if (!host.refused) gate.Heard(id, NowTicks() * kTickMs);
    }
    if (host.received == kPacketHeaderSize && host.body.empty()) {
      const std::uint32_t length = platform::LoadLe32(host.header + 4);
      if (length > kMaxLoginPacketLength) {
        Drop(host, "Received a malformed login packet.");
        return false;
      }
      host.body.resize(length);
    }
    if (host.received >= kPacketHeaderSize && host.received == kPacketHeaderSize + host.body.size()) {
      // A whole packet. A refused host's are ignored: its refusal is on its way.
      if (!host.refused) {
        if (platform::LoadLe32(host.header) != RP_LOGIN) {
          LogStrayPacket(host);
        } else {
          TakeLoginText(id, host, gate);
        }
      }
      host.received = 0;
      host.body.clear();
    }
  }
  return true;
}

void CRemoteServer::TakeLoginText(CLoginGate::PeerId id, PendingHost& host, CLoginGate& gate) {
  const std::string text = DecodeText(host.body);
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return;  // no reply
  if (text.substr(0, blank) != std::to_string(kRemoteProtocolVersion)) {
    LogPrintf("Remote control protocol mismatch; the two computers are using different versions of this program");
    Refuse(host, RP_LOGIN_VERSION_MISMATCH);
    gate.Refused(id);
    return;
  }
  host.digest = text.substr(blank + 1);
  host.awaitingCheck = true;
  gate.LoginComplete(id, NowTicks() * kTickMs);
}

void CRemoteServer::Refuse(PendingHost& host, std::uint32_t type) {
  const std::uint32_t count = m_refusals.Refuse(host.address);
  const std::uint32_t delay = m_timings.refusalDelay << std::min(count - 1, m_timings.maxRefusalShift);
  host.refused = true;
  host.answer = type;
  host.answerTick = NowTicks() + delay;
}

void CRemoteServer::Drop(PendingHost& host, const char* reason) {
  if (reason != nullptr) LogHostLine(reason);
  LogStrayCount(host.strayLog->TakeDropped());
  host.fd.Close();
  LogHostLine("Remote control host terminated connection");
  PostMessage(Messages().closed, kLinkNeverLoggedIn);
}

CRemoteConnection::PacketResult CRemoteServer::OnPacket(const CRemotePacket& packet) {
  // Only a logged-in controller's link runs the connection loop.
  if (packet.Type() == RP_LOGOUT) NoteLogout();
  return kKeepPacket;
}

void CRemoteServer::LogHostLine(const std::string& line) {
  const CLogRateLimit::Verdict verdict = m_hostLog.Take();
  if (!verdict.pass) {
    if (verdict.firstDropped) {
      LogPrintf("Hosts come and go on the remote control port faster than they are logged; the rest are counted");
    }
    return;
  }
  if (verdict.droppedBefore > 0) {
    LogPrintf("%llu lines of hosts coming and going were not logged", static_cast<unsigned long long>(verdict.droppedBefore));
  }
  LogPrintf("%s", line.c_str());
}

void CRemoteServer::LogStrayPacket(PendingHost& host) {
  const CLogRateLimit::Verdict verdict = host.strayLog->Take();
  if (!verdict.pass) {
    if (verdict.firstDropped) {
      LogHostLine("The remote control host sends more packets before its login than are logged; the rest are counted");
    }
    return;
  }
  LogStrayCount(verdict.droppedBefore);
  LogHostLine("Expected remote control login, but received an incorrect packet type");
}

void CRemoteServer::LogStrayCount(std::uint64_t dropped) {
  if (dropped > 0) {
    LogHostLine(std::to_string(dropped) + " packets of the remote control host before its login were not logged");
  }
}

void CRemoteServer::OnTicked() {
  m_ticks.fetch_add(1);
  if (State() == kLoggingIn) Wake();
}

}  // namespace orvo::remote
