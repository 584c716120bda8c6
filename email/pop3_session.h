#pragma once
// POP3 client (RFC 1939) with CAPA (RFC 2449), STLS (RFC 2595) and the UIDL listing.
//
// Connect: greeting (its APOP timestamp, if any), CAPA, STLS when the server offers it (plain
// text only when it offers no TLS), then APOP when the greeting carried a timestamp, else or when
// APOP is refused USER and PASS. The listing (message numbers and unique ids, index from 0) is
// read once per session: message numbers are only valid inside the session that listed them.
//
// A reply that could not be read whole (time-out, closed connection, over a limit) leaves the
// rest of it on the connection, where it would answer the next command; bytes that wait before
// a command is sent are a reply nobody asked for, after which every reply is out of step. Either
// ends the session at once: QUIT is then sent only when nothing was marked for deletion in the
// session, so a session out of step never deletes anything on the server.

#include <string>
#include <string_view>
#include <vector>

#include "email/data_sink.h"
#include "email/mail_log.h"
#include "email/mail_message.h"
#include "email/timed_mail_socket.h"

namespace orvo::email {

// Collects one reply. A reply that does not start with "+OK" ends after its first line; a
// single-line reply too; a multi-line reply ends at the line holding a single dot, and the
// lines in between are kept with the server's dot-stuffing undone. Limits: bytes and lines.
class CPop3ReplySink final : public CBufferSink {
 public:
  CPop3ReplySink(bool multiLine, std::size_t byteLimit, std::size_t lineLimit);
  bool Append(const char* bytes, std::size_t length) override;
  bool WantsMore() const override { return !m_bComplete; }

  const std::string& StatusLine() const { return m_status; }
  bool IsPositive() const { return m_status.rfind("+OK", 0) == 0; }
  // The lines after the status line, up to the terminator (exclusive), unstuffed.
  const std::string& Body() const { return Text(); }
  bool IsOverLimit() const { return m_bOverLimit; }

 private:
  bool m_bMultiLine;
  std::size_t m_lineLimit;
  std::size_t m_lines = 0;
  std::string m_status;
  bool m_bComplete = false;
  bool m_bOverLimit = false;
};

class CPop3Session {
 public:
  enum class State { Closed, Greeting, Capa, Stls, Apop, User, Pass, Transaction, Quit };
  enum class Verb { Capa, Stls, Apop, User, Pass, Stat, Uidl, Top, Retr, Dele, Quit };

  explicit CPop3Session(const platform::MonotonicClock& clock = platform::SystemMonotonicClock());
  virtual ~CPop3Session();

  void SetHost(const std::string& host) { m_host = host; }
  void SetPort(int port) { m_port = port; }
  void SetLogin(const std::string& user, const std::string& password) {
    m_user = user;
    m_password = password;
  }
  void SetTrustFile(const std::string& path) { m_trustFile = path; }
  void SetLog(MailLog log) { m_log = std::move(log); }
  // The largest message Retrieve accepts (bytes); larger ones fail.
  void SetMessageLimit(std::size_t bytes) { m_messageLimit = bytes; }

  // Connects and logs in. 0 or 1 (see LastError); a failure leaves the connection closed.
  int Connect();
  // QUIT (which makes the server delete what was marked) when connected; closes the socket.
  void Quit();
  int ReadGreeting();
  int Apop();
  int UserPass();
  // The server's message count and total size.
  int Stat(long long* count, long long* size);
  // Replaces the listing with the server's UIDL listing.
  int Uidl();
  // The number of listed messages (STAT's count, bounded by the listing, which is read once per
  // session); 0 when that fails.
  int GetMessageCount();
  // The listed unique id; NULL when the index is out of range.
  const char* GetUid(int index) const;
  // Fetches one listed message (only its headers when `headersOnly`) into `message` and sets its
  // "UID" header. 0 or 1.
  int Retrieve(int index, CMailMessage* message, bool headersOnly);
  // Marks one listed message for deletion (the server deletes it at QUIT). `keepListing` FALSE
  // also removes it from the listing. 0 or 1.
  int Dele(int index, bool keepListing);
  // Marks every listed message for deletion; the results or'ed, 0 when all succeeded.
  int DeleteAll();

  // Sends one command (refused when its argument holds CR, LF or NUL) and reads a single-line
  // reply. 0 when the reply starts with "+OK", else 1.
  int Command(Verb verb, std::string_view argument = {});
  // 1 unless `reply` starts with "+OK".
  static int IsNegative(std::string_view reply);

  // The last failure was a reply over a limit (a message too large, a line too long): retrying
  // the same command cannot succeed.
  bool LastFailureWasSize() const { return m_bTooLarge; }
  // A reply failed in the current or last session, which was then ended.
  bool SessionFailed() const { return m_bSessionFailed; }

  State GetState() const { return m_state; }
  bool IsLoggedIn() const { return m_state == State::Transaction && m_socket.IsConnected(); }
  const std::string& Timestamp() const { return m_timestamp; }
  // Commands sent since the session object was made (for measurements).
  std::uint64_t CommandCount() const { return m_commands; }
  const std::string& LastError() const { return m_lastError; }
  CTimedMailSocket& Socket() { return m_socket; }
  const CTimedMailSocket& Socket() const { return m_socket; }

 private:
  void SetState(State next);
  int Fail(std::string error);
  // Sends the command line; 0 or 1.
  int SendCommand(Verb verb, std::string_view argument);
  // Reads one reply into `sink`; 0 when it was read and is positive.
  int ReadInto(CPop3ReplySink& sink, Verb verb);
  bool ServerOffersTls();
  // Ends a session whose last reply was not read whole.
  void Abandon();

  std::string m_host;
  std::string m_user;
  std::string m_password;
  std::string m_trustFile;
  std::string m_timestamp;
  std::vector<std::string> m_uids;
  std::vector<long> m_numbers;
  bool m_bListed = false;  // the listing was read in this session
  bool m_bDeleteSent = false;  // a DELE was sent in this session
  bool m_bTooLarge = false;
  bool m_bSessionFailed = false;
  bool m_bClearTextReported = false;  // the unencrypted password was logged once
  CTimedMailSocket m_socket;
  int m_port = 110;
  State m_state = State::Closed;
  std::size_t m_messageLimit = 64u << 20;
  std::string m_lastError;
  std::uint64_t m_commands = 0;
  MailLog m_log;
};

}  // namespace orvo::email
