#pragma once
// The mail socket with time limits, an abort switch and the one line reader of the protocol
// clients.
//
// ReceiveInto hands received data to a sink one line at a time and keeps whatever follows the
// line the sink stopped at for the next reply, so a reply that arrives together with the next one
// (or in pieces, or a byte at a time) is read exactly.
//
// Limits: an idle time-out counted from the last data received (a slow but steady reply is never
// cut off), an overall deadline per reply (a peer that drips forever is cut off), a longest line,
// and a stall time-out for sending. Times come from an injectable monotonic clock; waits are
// sliced at 50 ms so a virtual clock moved by a test is seen at once.

#include <atomic>
#include <cstdint>
#include <string>

#include "email/data_sink.h"
#include "email/mail_socket.h"
#include "platform/clock.h"

namespace orvo::email {

class CTimedMailSocket : public CMailSocket {
 public:
  explicit CTimedMailSocket(const platform::MonotonicClock& clock =
                                platform::SystemMonotonicClock());
  ~CTimedMailSocket() override;

  int Connect(const std::string& host, int port) override;
  // Sends every byte. 0 when all was sent; 1 when stopped by an abort, the stall time-out or a
  // failed connection (see LastError); nothing to send is 0.
  int SendAll(const char* bytes, std::size_t length);
  // Reads lines into `sink` until it wants no more: 0. 1 after the idle time-out, the reply
  // deadline, an abort, an over-long line, a closed or failed connection, or when not connected.
  int ReceiveInto(CDataSink& sink);
  // True when bytes that no reply has taken yet are waiting (kept from the last reply, or
  // arrived since); they are kept for the next reply. A connection the server closed has none.
  bool HasUnreadData();
  // Switches the connection to TLS (after the server agreed to STARTTLS/STLS) and verifies the
  // server's certificate for the host dialled; `caFile` as CTlsChannel::Create. 0 or 1.
  int StartTls(const std::string& caFile);

  // Makes every transfer in progress or started later give up at once, until ClearAbort.
  void Abort();
  void ClearAbort();
  bool IsAborted() const { return m_bAbort.load(); }
  // Bytes moved since the socket was made (for measurements).
  std::uint64_t BytesSent() const { return m_bytesSent; }
  std::uint64_t BytesReceived() const { return m_bytesReceived; }

  void SetReceiveTimeout(unsigned milliseconds) { m_receiveTimeout = milliseconds; }
  void SetSendTimeout(unsigned milliseconds) { m_sendTimeout = milliseconds; }
  void SetReplyDeadline(unsigned milliseconds) { m_replyDeadline = milliseconds; }
  void SetMaxLineLength(std::size_t bytes) { m_maxLine = bytes; }
  unsigned ReceiveTimeout() const { return m_receiveTimeout; }
  unsigned ReplyDeadline() const { return m_replyDeadline; }

 private:
  // Waits for the socket (direction as the last transfer asked) up to one slice; false when the
  // time limit `limitMs` counted from `sinceMs` has passed or an abort came (error set).
  bool WaitSlice(bool forRead, std::uint64_t sinceMs, unsigned limitMs, std::uint64_t startMs,
                 unsigned deadlineMs, const char* what);

  const platform::MonotonicClock& m_clock;
  std::atomic<bool> m_bAbort{false};
  unsigned m_receiveTimeout = 6000;
  unsigned m_sendTimeout = 60000;
  unsigned m_replyDeadline = 300000;
  std::size_t m_maxLine = 1 << 20;
  std::string m_pending;  // received bytes not yet handed to a sink
  std::uint64_t m_bytesSent = 0;
  std::uint64_t m_bytesReceived = 0;
};

}  // namespace orvo::email
