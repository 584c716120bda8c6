#pragma once
// A TCP client socket for the mail protocols: a non-blocking, close-on-exec descriptor that
// connects within a bounded time, moves bytes with MSG_NOSIGNAL (a closed peer never raises
// SIGPIPE) and can switch to TLS in the middle of a session (STARTTLS, STLS).
//
// Every wait polls the socket together with an abort descriptor, so another thread can make a
// connect or a transfer give up at once (CTimedMailSocket::Abort).

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "email/tls_channel.h"
#include "platform/unique_fd.h"

struct addrinfo;

namespace orvo::email {

class CMailSocket {
 public:
  CMailSocket();
  virtual ~CMailSocket();
  CMailSocket(const CMailSocket&) = delete;
  CMailSocket& operator=(const CMailSocket&) = delete;

  // Connects to `host` (a name, a dotted IPv4 or an IPv6 address) on `port`, trying each address
  // the name resolves to, within the connect time-out. 0 when connected, 1 otherwise (see
  // LastError). Called on a closed socket.
  virtual int Connect(const std::string& host, int port);
  // Closes the socket (a TLS session is ended first); 0, or 1 when the system refused to close.
  virtual int Close();
  // One send / receive: the number of bytes moved, 0 when the socket cannot move data right now,
  // -1 when the connection failed or the peer closed it (IsConnected is then false).
  virtual long Send(const char* bytes, std::size_t length);
  virtual long Receive(char* buffer, std::size_t length);

  // Zero-time-out readiness tests.
  bool IsReadable() const;
  bool IsWritable() const;
  bool IsConnected() const { return m_bConnected; }
  bool IsTls() const { return m_tls != nullptr; }
  const std::string& Host() const { return m_host; }
  int Port() const { return m_port; }
  // The reason of the last failure, for the user.
  const std::string& LastError() const { return m_lastError; }
  void SetConnectTimeout(unsigned milliseconds) { m_connectTimeout = milliseconds; }

 protected:
  enum class Wait { Ready, TimedOut, Aborted };
  // Waits at most `milliseconds` until the socket can be read (`forRead`) or written, or the
  // abort descriptor is signalled.
  Wait WaitFor(bool forRead, int milliseconds) const;
  // Direction a TLS step is waiting for (true: readable), set by Send/Receive when they return 0.
  bool m_bWaitRead = true;
  void SetError(std::string text) { m_lastError = std::move(text); }
  void MarkBroken(std::string text);
  int Handle() const { return m_handle.Get(); }
  // The abort descriptor (an eventfd): readable while an abort is requested.
  int AbortHandle() const { return m_abort.Get(); }
  void StartTlsChannel(std::unique_ptr<CTlsChannel> channel) { m_tls = std::move(channel); }
  CTlsChannel* Tls() const { return m_tls.get(); }

 private:
  int ConnectOne(const ::addrinfo& address);
  // What Send or Receive returns for the outcome of a TLS step that moved `moved` bytes.
  long TlsStepResult(CTlsChannel::Io io, std::size_t moved);

  platform::UniqueFd m_handle;
  platform::UniqueFd m_abort;
  std::unique_ptr<CTlsChannel> m_tls;
  std::string m_host;
  int m_port = 0;
  bool m_bConnected = false;
  unsigned m_connectTimeout = 20000;
  std::string m_lastError;
};

}  // namespace orvo::email
