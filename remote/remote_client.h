#pragma once
// The controlling PC's side of remote control: connects to a robot at a dotted IPv4 address,
// logs in with the password digest and then exchanges packets.
//
// Connect errors are kept as the classic socket error numbers whose texts the main window
// shows (ConnectErrorText); an attempt with no answer within the connect time-out (20 s)
// gives 10060.

#include <atomic>
#include <cstdint>
#include <string>

#include "remote/remote_connection.h"

namespace orvo::remote {

inline constexpr int kErrorIllegalAddress = 10047;
inline constexpr int kErrorNetworkUnreachable = 10051;
inline constexpr int kErrorNoBufferSpace = 10055;
inline constexpr int kErrorTimedOut = 10060;
inline constexpr int kErrorConnectionRefused = 10061;

// The text for a connect error number; empty for numbers without one.
const char* ConnectErrorText(int code);
// The socket error number for an errno of socket(), connect() or SO_ERROR.
int ConnectErrorFromErrno(int error);

class CRemoteClient final : public CRemoteConnection {
 public:
  CRemoteClient(platform::GuiDispatcher& owner, RemoteTickTimer* timer = nullptr);
  ~CRemoteClient() override;

  // Stops the connection, stores port and address, state 1, clears the connect error and the
  // refusal, starts the client thread and queues RP_LOGIN as the first packet. The thread
  // first lets `delayTicks` ticks of the connection's timer pass (an automatic retry waits so
  // that a robot that restarts has time to listen again).
  void Connect(std::uint16_t port, const std::string& address, const std::string& digest,
               std::uint32_t delayTicks = 0);

  int ConnectError() const { return m_connectError.load(); }
  // RP_LOGIN_BAD_PASSWORD or RP_LOGIN_VERSION_MISMATCH when the robot refused; RP_NONE else.
  std::uint32_t Refusal() const { return m_refusal.load(); }
  const std::string& Address() const { return m_address; }
  void SetConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

 protected:
  unsigned Run() override;
  PacketResult OnPacket(const CRemotePacket& packet) override;

 private:
  unsigned Fail(int code);

  std::uint16_t m_port = 0;
  std::string m_address;
  std::chrono::milliseconds m_connectTimeout{20000};
  std::uint32_t m_delayTicks = 0;
  std::atomic<int> m_connectError{0};
  std::atomic<std::uint32_t> m_refusal{app::RP_NONE};
};

}  // namespace orvo::remote
