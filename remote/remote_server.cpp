/*
 * Serves one remote-control host at a time on the server thread: Run binds a socket, accepts a
 * host, closes the listener, has the base class run the connection, then binds the same port
 * again. Packets reach OnPacket, which hands them to CheckLogin until a login succeeds and keeps
 * them afterwards. A wrong login does not answer at once: Refuse leaves the answer and its delay
 * in atomics, and OnTicked counts down, sends it and closes. Listen and Logout stop the thread
 * before they touch what it reads.
 */
#include "remote/remote_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/app_log.h"
#include "remote/socket_support.h"

namespace orvo::remote {

using namespace app;

namespace {

constexpr RemoteMessages kServerMessages{
    platform::MessageKind::WM_RC_SERVER_CONNECTED, platform::MessageKind::WM_RC_SERVER_PACKET,
    platform::MessageKind::WM_RC_SERVER_CLOSED, platform::MessageKind::WM_RC_SERVER_TICK};

}  // namespace

CRemoteServer::CRemoteServer(platform::GuiDispatcher& owner, RemoteTickTimer* timer, ServerTimings timings)
    : CRemoteConnection(owner, kServerMessages, timer), m_timings(timings) {}

// Stops while this class's members and overrides still exist, because the server thread uses both.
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
  // The port is read before Listen zeroes m_boundPort, so a server started on port 0 and given
  // 40123 listens on 40123 again.
  Listen(m_boundPort.load() != 0 ? m_boundPort.load() : m_port, m_digest);
}

bool CRemoteServer::WaitListening(std::chrono::milliseconds timeout) {
  // The event is also set when binding fails, so waking up alone does not mean that the server
  // listens.
  return m_listening.WaitFor(timeout) && m_boundPort.load() != 0 && !HasEnded();
}

unsigned CRemoteServer::Run() {
  for (;;) {
    // Listen: a new socket each time, so that nothing listens while a host is served.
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
    // Stored before the event is set, so that a woken waiter can read the port.
    m_boundPort.store(bound);
    LogPrintf("Listening for incoming remote control requests on port %d", bound);
    m_listening.Set();

    sockaddr_in peer{};
    platform::UniqueFd host =
        AcceptNext(listener.Get(), [&] { return WaitForSocket(listener.Get(), POLLIN, -1) >= 0; }, peer);
    if (!host) return 1;  // stopped
    listener.Close();
    m_listening.Reset();

    m_peerAddress = peer.sin_addr.s_addr;
    m_refused = false;
    // A host that left before its refusal was sent leaves the type behind; without this the next
    // host would get it.
    m_pendingRefusal.store(RP_NONE);
    m_loginTicksLeft.store(static_cast<std::int32_t>(m_timings.loginDeadline));
    SetSilenceLimit(m_timings.silentPeer);
    // Logged once the login deadline runs: ticks that follow the line count toward it.
    LogPrintf("Incoming remote control connection request from host at address %s", DottedAddress(peer).c_str());
    if (RunConnection(std::move(host)) == 1) return 1;
    SetState(kLoggingIn);
    LogPrintf("Remote control host terminated connection");
  }
}

CRemoteConnection::PacketResult CRemoteServer::OnPacket(const CRemotePacket& packet) {
  if (State() == kEstablished) {
    if (packet.Type() == RP_LOGOUT) NoteLogout();
    return kKeepPacket;
  }
  if (m_refused) return kConsumed;  // the refusal is on its way; the host is to leave
  return CheckLogin(packet);
}

CRemoteConnection::PacketResult CRemoteServer::CheckLogin(const CRemotePacket& packet) {
  if (packet.Type() != RP_LOGIN) {
    LogPrintf("Expected remote control login, but received an incorrect packet type");
    return kConsumed;
  }
  const std::string text = DecodeText(packet.Data());
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return kConsumed;
  // For "20 ab12" the blank is at 2: "20" is compared as the version and "ab12" as the digest.
  if (text.substr(0, blank) != std::to_string(kRemoteProtocolVersion)) {
    LogPrintf("Remote control protocol mismatch; the two computers are using different versions of this program");
    Refuse(RP_LOGIN_VERSION_MISMATCH);
    return kConsumed;
  }
  // Without a stored digest each login is refused before any comparison.
  if (m_digest.empty() || !DigestsEqual(m_digest, text.substr(blank + 1))) {
    LogPrintf("Incorrect remote control password");
    Refuse(RP_LOGIN_BAD_PASSWORD);
    return kConsumed;
  }
  LogPrintf("Remote control password verified, remote control established");
  m_refusals.Forget(m_peerAddress);
  SendLoginPacket(RP_LOGIN_ACCEPTED);
  // The state changes before the message is posted, so its handler finds the connection
  // established.
  SetState(kEstablished);
  PostMessage(Messages().established);
  return kConsumed;
}

void CRemoteServer::Refuse(std::uint32_t type) {
  const std::uint32_t count = m_refusals.Refuse(m_peerAddress);
  // With the default timings counts 1, 2 and 3 give 10, 20 and 40 ticks, and from 5 on 160. The
  // count must be at least 1, or the unsigned subtraction wraps.
  const std::uint32_t delay = m_timings.refusalDelay << std::min(count - 1, m_timings.maxRefusalShift);
  m_refused = true;
  m_refusalTicksLeft.store(static_cast<std::int32_t>(delay));
  m_loginTicksLeft.store(static_cast<std::int32_t>(delay + m_timings.refusalLinger));
  // Stored last: OnTicked tests the type first, so both countdowns are in place once it sees one.
  m_pendingRefusal.store(type);
}

void CRemoteServer::OnTicked() {
  if (State() != kLoggingIn) return;
  if (m_pendingRefusal.load() != RP_NONE && m_refusalTicksLeft.fetch_sub(1) - 1 < 1) {
    const std::uint32_t type = m_pendingRefusal.exchange(RP_NONE);
    if (type != RP_NONE) {
      SendLoginPacket(type);
      CloseAfterSending();
    }
  }
  // Equal to 0 on one tick only; further ticks go negative and do not abort again.
  if (m_loginTicksLeft.fetch_sub(1) - 1 == 0) {
    AbortLink("The remote control host did not log in in time; connection closed");
  }
}

}  // namespace orvo::remote
