#include "remote/remote_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/app_log.h"

namespace orvo::remote {

using namespace app;

namespace {

constexpr RemoteMessages kServerMessages{
    platform::MessageKind::WM_RC_SERVER_CONNECTED, platform::MessageKind::WM_RC_SERVER_PACKET,
    platform::MessageKind::WM_RC_SERVER_CLOSED, platform::MessageKind::WM_RC_SERVER_TICK};

// The addresses whose refusals are remembered; the oldest is forgotten beyond this.
constexpr std::size_t kMaxRememberedAddresses = 1024;

// Equal texts, in a time that does not depend on where they first differ.
bool DigestsEqual(const std::string& expected, const std::string& given) {
  if (expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return difference == 0;
}

}  // namespace

CRemoteServer::CRemoteServer(platform::GuiDispatcher& owner, RemoteTickTimer* timer, ServerTimings timings)
    : CRemoteConnection(owner, kServerMessages, timer), m_timings(timings) {}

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
    // Listen: a new socket each time, so that nothing listens while a host is served.
    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const std::uint16_t port = m_boundPort.load() != 0 ? m_boundPort.load() : m_port;
    address.sin_port = htons(port);
    socklen_t addressSize = sizeof address;
    if (!listener || ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), SOMAXCONN) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &addressSize) != 0) {
      LogPrintf("Remote control server socket failed: %s", std::strerror(errno));
      PostMessage(Messages().closed, 1);
      SetState(kIdle);
      m_listening.Set();
      return 0;
    }
    m_boundPort.store(ntohs(address.sin_port));
    LogPrintf("Listening for incoming remote control requests on port %d", ntohs(address.sin_port));
    m_listening.Set();

    platform::UniqueFd host;
    sockaddr_in peer{};
    while (!host) {
      if (WaitForSocket(listener.Get(), POLLIN, -1) < 0) return 1;  // stopped
      socklen_t peerSize = sizeof peer;
      host = platform::UniqueFd(::accept4(listener.Get(), reinterpret_cast<sockaddr*>(&peer), &peerSize,
                                          SOCK_NONBLOCK | SOCK_CLOEXEC));
    }
    char dotted[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
    LogPrintf("Incoming remote control connection request from host at address %s", dotted);
    listener.Close();
    // What the previous host sent and the window has not handled yet is not this host's.
    DropReceived();
    m_listening.Reset();

    m_peerAddress = peer.sin_addr.s_addr;
    m_refused = false;
    m_pendingRefusal.store(RP_NONE);
    m_loginTicksLeft.store(static_cast<std::int32_t>(m_timings.loginDeadline));
    SetSilenceLimit(m_timings.silentPeer);
    if (RunConnection(std::move(host)) == 1) return 1;
    SetState(kLoggingIn);
    LogPrintf("Remote control host terminated connection");
  }
}

CRemoteConnection::PacketResult CRemoteServer::OnPacket(const CRemotePacket& packet) {
  if (State() == kEstablished) return kKeepPacket;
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
  if (text.substr(0, blank) != std::to_string(kRemoteProtocolVersion)) {
    LogPrintf("Remote control protocol mismatch; the two computers are using different versions of this program");
    Refuse(RP_LOGIN_VERSION_MISMATCH);
    return kConsumed;
  }
  if (m_digest.empty() || !DigestsEqual(m_digest, text.substr(blank + 1))) {
    LogPrintf("Incorrect remote control password");
    Refuse(RP_LOGIN_BAD_PASSWORD);
    return kConsumed;
  }
  LogPrintf("Remote control password verified, remote control established");
  m_refusals.erase(m_peerAddress);
  Send(RP_LOGIN_ACCEPTED);
  SetState(kEstablished);
  PostMessage(Messages().established);
  return kConsumed;
}

void CRemoteServer::Refuse(std::uint32_t type) {
  if (m_refusals.size() >= kMaxRememberedAddresses && !m_refusals.contains(m_peerAddress)) {
    m_refusals.erase(m_refusals.begin());
  }
  const std::uint32_t count = ++m_refusals[m_peerAddress];
  const std::uint32_t delay = m_timings.refusalDelay << std::min(count - 1, m_timings.maxRefusalShift);
  m_refused = true;
  m_refusalTicksLeft.store(static_cast<std::int32_t>(delay));
  m_loginTicksLeft.store(static_cast<std::int32_t>(delay + m_timings.refusalLinger));
  m_pendingRefusal.store(type);
}

void CRemoteServer::OnTicked() {
  if (State() != kLoggingIn) return;
  if (m_pendingRefusal.load() != RP_NONE && m_refusalTicksLeft.fetch_sub(1) - 1 < 1) {
    const std::uint32_t type = m_pendingRefusal.exchange(RP_NONE);
    if (type != RP_NONE) {
      Send(type);
      CloseAfterSending();
    }
  }
  if (m_loginTicksLeft.fetch_sub(1) - 1 == 0) {
    AbortLink("The remote control host did not log in in time; connection closed");
  }
}

}  // namespace orvo::remote
