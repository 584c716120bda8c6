/*
 * Moves bytes for the protocol clients in short non-blocking attempts, and waits in slices between
 * them so that time limits and aborts are noticed. Sending and receiving share one pattern: try
 * the transfer, record progress if bytes moved, otherwise let WaitSlice check the limits and wait
 * briefly. Received bytes collect in m_pending, which outlives a single reply and feeds the next
 * one. StartTls must therefore run while that buffer is empty, and Connect empties it. The abort
 * flag is sticky: once set, connecting, sending and receiving fail until ClearAbort.
 */
#include "email/timed_mail_socket.h"

#include <unistd.h>

#include <cstdint>

namespace orvo::email {
namespace {

constexpr int kSliceMs = 50;
constexpr std::size_t kSendBlock = 64 * 1024;
constexpr std::size_t kReceiveBlock = 16 * 1024;

}  // namespace

CTimedMailSocket::CTimedMailSocket(const platform::MonotonicClock& clock) : m_clock(clock) {}

CTimedMailSocket::~CTimedMailSocket() { Abort(); }

int CTimedMailSocket::Connect(const std::string& host, int port) {
  // Leftovers from an earlier connection would otherwise be read as the first reply of the new
  // one.
  m_pending.clear();
  if (m_bAbort.load()) {
    Close();
    SetError("aborted");
    return 1;
  }
  return CMailSocket::Connect(host, port);
}

void CTimedMailSocket::Abort() {
  // The flag goes first, so a thread woken through the handle already finds it set.
  m_bAbort.store(true);
  const std::uint64_t one = 1;
  if (AbortHandle() >= 0) [[maybe_unused]] auto written = ::write(AbortHandle(), &one, sizeof one);
}

void CTimedMailSocket::ClearAbort() {
  std::uint64_t count = 0;
  // Takes the wake-up written by Abort back out of the handle, so later waits are not ended by an
  // old abort.
  if (AbortHandle() >= 0) [[maybe_unused]] auto read = ::read(AbortHandle(), &count, sizeof count);
  m_bAbort.store(false);
}

bool CTimedMailSocket::WaitSlice(bool forRead, std::uint64_t sinceMs, unsigned limitMs,
                                 std::uint64_t startMs, unsigned deadlineMs, const char* what) {
  const std::uint64_t now = m_clock.NowMs();
  // The comparison is strict: with a limit of 6000, exactly 6000 ms of silence still waits and
  // 6001 fails. A true result means only that no limit was hit; the caller must retry the transfer
  // to learn whether the socket is ready.
  if (now - sinceMs > limitMs) {
    SetError("no progress for " + std::to_string(limitMs) + " ms (" + what + ")");
    return false;
  }
  // A deadline of 0 means none; SendAll and StartTls pass 0.
  if (deadlineMs != 0 && now - startMs > deadlineMs) {
    SetError(std::string("the server's reply took too long (") + what + ")");
    return false;
  }
  if (WaitFor(forRead, kSliceMs) == Wait::Aborted || m_bAbort.load()) {
    SetError("aborted");
    return false;
  }
  return true;
}

int CTimedMailSocket::SendAll(const char* bytes, std::size_t length) {
  if (m_bAbort.load()) {
    SetError("aborted");
    return 1;
  }
  std::uint64_t lastProgress = m_clock.NowMs();
  std::size_t sent = 0;
  // With length 0 the loop is skipped and the result is 0, even without a connection.
  while (sent < length) {
    if (!IsConnected()) {
      if (LastError().empty()) SetError("not connected");
      return 1;
    }
    const long moved = Send(bytes + sent, std::min(kSendBlock, length - sent));
    if (moved < 0) return 1;
    if (moved > 0) {
      sent += static_cast<std::size_t>(moved);
      m_bytesSent += static_cast<std::uint64_t>(moved);
      lastProgress = m_clock.NowMs();
      // A peer that keeps accepting data never leads to WaitSlice, so the abort has to be checked
      // here too, after each block of at most 64 KiB.
      if (m_bAbort.load()) {
        SetError("aborted");
        return 1;
      }
      continue;
    }
    // The wait direction comes from the last transfer, since under TLS a send may first need to
    // read.
    if (!WaitSlice(m_bWaitRead, lastProgress, m_sendTimeout, lastProgress, 0, "sending")) {
      return 1;
    }
  }
  return 0;
}

int CTimedMailSocket::ReceiveInto(CDataSink& sink) {
  if (!IsConnected()) {
    if (LastError().empty()) SetError("not connected");
    return 1;
  }
  const std::uint64_t start = m_clock.NowMs();
  std::uint64_t lastData = start;
  char block[kReceiveBlock];
  std::size_t scanned = 0;  // bytes of m_pending known to hold no line feed
  for (;;) {
    if (m_bAbort.load()) {
      SetError("aborted");
      return 1;
    }
    // Hand over every complete line; keep what follows the line the sink stopped at.
    std::size_t lineStart = 0;
    for (;;) {
      // Resumes after the bytes already searched, so a long line arriving in pieces is not
      // rescanned from its start. With "tw" kept, scanned is 2 and the search continues at the
      // next byte received.
      const auto end = m_pending.find('\n', std::max(lineStart, scanned));
      if (end == std::string::npos) break;
      const bool more = sink.Append(m_pending.data() + lineStart, end + 1 - lineStart);
      lineStart = end + 1;
      if (!more) {
        m_pending.erase(0, lineStart);
        return 0;
      }
    }
    m_pending.erase(0, lineStart);
    scanned = m_pending.size();
    // Only an unfinished line is left at this point, so the limit measures one line and not the
    // whole reply.
    if (m_pending.size() > m_maxLine) {
      SetError("the server sent a line longer than " + std::to_string(m_maxLine) + " bytes");
      return 1;
    }
    const long got = Receive(block, sizeof block);
    if (got < 0) return 1;
    if (got > 0) {
      m_pending.append(block, static_cast<std::size_t>(got));
      m_bytesReceived += static_cast<std::uint64_t>(got);
      lastData = m_clock.NowMs();
      // Data that keeps coming never reaches WaitSlice, so the deadline is checked here as well.
      if (m_replyDeadline != 0 && lastData - start > m_replyDeadline) {
        SetError("the server's reply took too long (receiving)");
        return 1;
      }
      continue;
    }
    if (!WaitSlice(m_bWaitRead, lastData, m_receiveTimeout, start, m_replyDeadline,
                   "receiving")) {
      return 1;
    }
  }
}

bool CTimedMailSocket::HasUnreadData() {
  if (!m_pending.empty()) return true;
  if (!IsConnected() || !IsReadable()) return false;
  char block[kReceiveBlock];
  // Readable alone proves nothing, because a closed connection is readable too; only bytes
  // actually received count, and they are kept for ReceiveInto.
  const long got = Receive(block, sizeof block);
  if (got <= 0) return false;
  m_pending.append(block, static_cast<std::size_t>(got));
  m_bytesReceived += static_cast<std::uint64_t>(got);
  return true;
}

int CTimedMailSocket::StartTls(const std::string& caFile) {
  if (!IsConnected()) return 1;
  if (!m_pending.empty()) {
    // Bytes sent before the handshake must not be read as if they came through TLS.
    SetError("the server sent data before the TLS handshake");
    Close();
    return 1;
  }
  std::string error;
  auto channel = CTlsChannel::Create(Handle(), Host(), caFile, &error);
  if (!channel) {
    SetError(error);
    Close();
    return 1;
  }
  const std::uint64_t start = m_clock.NowMs();
  for (;;) {
    const CTlsChannel::Io step = channel->Handshake();
    switch (step) {
      case CTlsChannel::Io::Done:
        StartTlsChannel(std::move(channel));
        return 0;
      case CTlsChannel::Io::WantRead:
      case CTlsChannel::Io::WantWrite: {
        // The start time never moves during the handshake, so the receive time-out limits the
        // handshake as a whole, not each silence within it.
        if (!WaitSlice(step == CTlsChannel::Io::WantRead, start, m_receiveTimeout, start, 0, "TLS handshake")) {
          Close();
          return 1;
        }
        break;
      }
      case CTlsChannel::Io::Closed:
        SetError("the server closed the connection during the TLS handshake");
        Close();
        return 1;
      case CTlsChannel::Io::Failed:
        SetError("TLS handshake with " + Host() + " failed: " + channel->Error());
        Close();
        return 1;
    }
  }
}

}  // namespace orvo::email
