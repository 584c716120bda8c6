/*
 * Runs the client side of a connection: Connect stores the target and queues the login, and the
 * worker thread in Run waits, opens the socket and hands it to RunConnection. The packet loop
 * there calls OnPacket, which acts on the robot's answer to the login and after that has packets
 * kept for the window. Failures before the loop go through Fail; a stop ends the run without a
 * closed message.
 */
#include "remote/remote_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "app/app_log.h"

namespace orvo::remote {

using namespace app;

namespace {

constexpr RemoteMessages kClientMessages{
    platform::MessageKind::WM_RC_CLIENT_CONNECTED, platform::MessageKind::WM_RC_CLIENT_PACKET,
    platform::MessageKind::WM_RC_CLIENT_CLOSED, platform::MessageKind::WM_RC_CLIENT_TICK};

}  // namespace

const char* ConnectErrorText(int code) {
  switch (code) {
    case kErrorIllegalAddress: return "Illegal address.";
    case kErrorNetworkUnreachable: return "The remote network is not reachable.";
    case kErrorNoBufferSpace: return "Out of buffer space.";
    case kErrorTimedOut: return "There was no response from the remote system.";
    case kErrorConnectionRefused: return "The connection was refused by the remote system.";
    default: return "";
  }
}

int ConnectErrorFromErrno(int error) {
  switch (error) {
    case ECONNREFUSED: return kErrorConnectionRefused;
    case ETIMEDOUT: return kErrorTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH: return kErrorNetworkUnreachable;
    case ENOBUFS:
    case ENOMEM: return kErrorNoBufferSpace;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
    case EINVAL: return kErrorIllegalAddress;
    default: return error;  // no text of its own
  }
}

CRemoteClient::CRemoteClient(platform::GuiDispatcher& owner, RemoteTickTimer* timer)
    : CRemoteConnection(owner, kClientMessages, timer) {}

// Stops the thread while the fields that Run and OnPacket use still exist.
CRemoteClient::~CRemoteClient() { Stop(); }

void CRemoteClient::Connect(std::uint16_t port, const std::string& address, const std::string& digest,
                            std::uint32_t delayTicks) {
  // The worker reads port, address and delay without a lock, so the old run has to end before they
  // change.
  Stop();
  m_port = port;
  m_address = address;
  m_delayTicks = delayTicks;
  SetState(kLoggingIn);
  m_connectError.store(0);
  m_refusal.store(RP_NONE);
  BeginRun();
  Start();
  // Send would refuse this packet, as the link is not established yet; SendLoginPacket skips that
  // check. The packet waits in the queue until RunConnection starts sending.
  SendLoginPacket(RP_LOGIN, EncodeText(std::to_string(kRemoteProtocolVersion) + " " + digest));
}

// The code is stored and the state is idle before the message goes out, so its handler sees both.
unsigned CRemoteClient::Fail(int code) {
  m_connectError.store(code);
  SetState(kIdle);
  PostMessage(Messages().closed, 0);
  return 0;
}

unsigned CRemoteClient::Run() {
  for (std::uint32_t tick = 0; tick < m_delayTicks; ++tick) {
    if (!TickTimer().WaitTick(m_stopEvent)) {  // stopped
      SetState(kIdle);
      return 1;
    }
  }
  platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return Fail(ConnectErrorFromErrno(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(m_port);
  // Only dotted numbers pass: a host name such as localhost gives 10047.
  if (::inet_pton(AF_INET, m_address.c_str(), &address.sin_addr) != 1) return Fail(kErrorIllegalAddress);
  if (::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return Fail(ConnectErrorFromErrno(errno));
    const int ready = WaitForSocket(socket.Get(), POLLOUT, static_cast<int>(m_connectTimeout.count()));
    if (ready < 0) {  // stopped
      SetState(kIdle);
      return 1;
    }
    if (ready == 0) return Fail(kErrorTimedOut);
    int error = 0;
    socklen_t size = sizeof error;
    // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for connected.
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) return Fail(ConnectErrorFromErrno(error));
  }
  return RunConnection(std::move(socket));
}

CRemoteConnection::PacketResult CRemoteClient::OnPacket(const CRemotePacket& packet) {
  if (State() == kEstablished) return kKeepPacket;
  switch (packet.Type()) {
    case RP_LOGIN_BAD_PASSWORD:
    case RP_LOGIN_VERSION_MISMATCH:
      m_refusal.store(packet.Type());
      SetState(kIdle);
      PostMessage(Messages().closed, 0);
      // RunConnection posts nothing for this result, which is why the closed message is posted
      // above.
      return kCloseQuietly;
    case RP_LOGIN_ACCEPTED:
      SetState(kEstablished);
      PostMessage(Messages().established);
      return kConsumed;
    default: return kConsumed;
  }
}

}  // namespace orvo::remote
