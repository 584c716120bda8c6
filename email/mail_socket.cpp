/*
 * Opens a TCP connection and moves bytes over it, in the clear or through a TLS channel, without
 * blocking in a transfer. Connect resolves the host and hands the addresses to ConnectOne until
 * one answers. Send and Receive then return 0 when they would block and leave in m_bWaitRead which
 * direction to wait for. A failed transfer goes through MarkBroken, which leaves the descriptor
 * open until Close, the next Connect or the destructor releases it.
 */
#include "email/mail_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvo::email {

CMailSocket::CMailSocket() : m_abort(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CMailSocket::~CMailSocket() { Close(); }

int CMailSocket::Connect(const std::string& host, int port) {
  Close();
  m_host = host;
  m_port = port;
  m_lastError.clear();
  if (!m_abort) {
    SetError(std::string("eventfd: ") + std::strerror(errno));
    return 1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const std::string service = std::to_string(port);
  const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
  if (resolved != 0) {
    SetError("cannot resolve " + host + ": " + ::gai_strerror(resolved));
    return 1;
  }
  // Starts as a failure, so the loop runs at least once; after it, LastError holds the reason of
  // the last address that failed.
  int result = 1;
  for (const addrinfo* a = addresses; a != nullptr && result != 0; a = a->ai_next) {
    result = ConnectOne(*a);
  }
  ::freeaddrinfo(addresses);
  return result;
}

int CMailSocket::ConnectOne(const addrinfo& address) {
  platform::UniqueFd fd(
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    SetError(std::string("socket: ") + std::strerror(errno));
    return 1;
  }
  const std::string where = m_host + " port " + std::to_string(m_port);
  if (::connect(fd.Get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      SetError("cannot connect to " + where + ": " + std::strerror(errno));
      return 1;
    }
    // WaitFor polls m_handle, so the descriptor is lent to the member for the wait and taken back
    // afterwards. A failure below then leaves m_handle empty, and the local owner closes the
    // descriptor.
    m_handle = std::move(fd);
    const Wait wait = WaitFor(false, static_cast<int>(m_connectTimeout));
    fd = std::move(m_handle);
    if (wait == Wait::Aborted) {
      SetError("connecting to " + where + " was aborted");
      return 1;
    }
    if (wait == Wait::TimedOut) {
      SetError("no answer from " + where);
      return 1;
    }
    // A socket that polls writable may still have failed to connect: SO_ERROR holds the outcome of
    // the non-blocking connect, 0 for success.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) {
      SetError("cannot connect to " + where + ": " + std::strerror(error));
      return 1;
    }
  }
  m_handle = std::move(fd);
  m_bConnected = true;
  m_bWaitRead = true;
  return 0;
}

int CMailSocket::Close() {
  m_bConnected = false;
  // TLS is shut down while the descriptor is still open, since its closing message travels over
  // it.
  if (m_tls) {
    m_tls->Shutdown();
    m_tls.reset();
  }
  if (!m_handle) return 0;
  if (m_handle.Close() != 0) {
    SetError(std::string("close: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

void CMailSocket::MarkBroken(std::string text) {
  m_bConnected = false;
  SetError(std::move(text));
}

// TLS may have to read before it can write, or the reverse, so the direction comes from the
// channel and not from the caller: a Send can return 0 with m_bWaitRead true.
long CMailSocket::TlsStepResult(CTlsChannel::Io io, std::size_t moved) {
  switch (io) {
    case CTlsChannel::Io::Done:
      return static_cast<long>(moved);
    case CTlsChannel::Io::WantRead:
      m_bWaitRead = true;
      return 0;
    case CTlsChannel::Io::WantWrite:
      m_bWaitRead = false;
      return 0;
    case CTlsChannel::Io::Closed:
      MarkBroken("the server closed the connection");
      return -1;
    case CTlsChannel::Io::Failed:
      MarkBroken(m_tls->Error());
      return -1;
  }
  return -1;
}

long CMailSocket::Send(const char* bytes, std::size_t length) {
  if (!m_bConnected) return -1;
  if (m_tls) {
    std::size_t moved = 0;
    const CTlsChannel::Io io = m_tls->Write(bytes, length, &moved);
    return TlsStepResult(io, moved);
  }
  const ssize_t sent = ::send(m_handle.Get(), bytes, length, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<long>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    m_bWaitRead = false;
    return 0;
  }
  MarkBroken(std::string("send: ") + std::strerror(errno));
  return -1;
}

long CMailSocket::Receive(char* buffer, std::size_t length) {
  if (!m_bConnected) return -1;
  if (m_tls) {
    std::size_t moved = 0;
    const CTlsChannel::Io io = m_tls->Read(buffer, length, &moved);
    return TlsStepResult(io, moved);
  }
  const ssize_t got = ::recv(m_handle.Get(), buffer, length, 0);
  if (got > 0) return static_cast<long>(got);
  // A recv of 0 means end of stream only when `length` is above 0; a zero-length call would look
  // the same and mark the connection broken.
  if (got == 0) {
    MarkBroken("the server closed the connection");
    return -1;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    m_bWaitRead = true;
    return 0;
  }
  MarkBroken(std::string("receive: ") + std::strerror(errno));
  return -1;
}

CMailSocket::Wait CMailSocket::WaitFor(bool forRead, int milliseconds) const {
  pollfd fds[2] = {{m_handle.Get(), static_cast<short>(forRead ? POLLIN : POLLOUT), 0},
                   {m_abort.Get(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, milliseconds);
  // The abort is tested first, so it wins over a socket that became ready in the same poll. The
  // descriptor is not drained here, so later waits end as aborted too while it stays signalled.
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) return Wait::Aborted;
  if (ready > 0) return Wait::Ready;
  return Wait::TimedOut;  // EINTR too: the caller looks at its clock and waits again
}

bool CMailSocket::IsReadable() const {
  if (!m_handle) return false;
  // Bytes already decrypted inside the TLS channel do not show in poll, so they are asked for
  // first.
  if (m_tls && m_tls->HasPending()) return true;
  pollfd fd{m_handle.Get(), POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

bool CMailSocket::IsWritable() const {
  if (!m_handle) return false;
  pollfd fd{m_handle.Get(), POLLOUT, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLOUT) != 0;
}

}  // namespace orvo::email
