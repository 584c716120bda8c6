#pragma once
// SMTP client (RFC 5321) with the SIZE extension (RFC 1870) and STARTTLS (RFC 3207).
//
// One message at a time: greeting, EHLO (HELO when EHLO is refused), STARTTLS when the server
// offers it (then EHLO again; plain text only when it offers no TLS), MAIL FROM, one RCPT TO per
// address of "To", DATA, the message, QUIT. A refused step is answered with RSET; a session that
// failed in any way is ended (QUIT when possible) and the next message opens a new one.

#include <string>
#include <string_view>
#include <vector>

#include "email/data_sink.h"
#include "email/mail_log.h"
#include "email/mail_message.h"
#include "email/timed_mail_socket.h"

namespace orvo::email {

// Collects one reply: lines "ddd-text" go on, the line "ddd text" (or "ddd") ends it
// (RFC 5321 section 4.2.1). A line that is neither ends it as malformed.
class CSmtpReplySink final : public CBufferSink {
 public:
  CSmtpReplySink() : CBufferSink(64 * 1024) {}
  bool Append(const char* bytes, std::size_t length) override;
  bool WantsMore() const override { return !m_bComplete; }
  bool IsMalformed() const { return m_bMalformed; }

 private:
  bool m_bComplete = false;
  bool m_bMalformed = false;
};

class CSmtpSession {
 public:
  enum class State { Closed, Greeting, Ehlo, Helo, StartTls, Ready, MailFrom, RcptTo, Data,
                     Message, Rset, Quit };
  enum class Verb { Ehlo, Helo, StartTls, MailFrom, RcptTo, Data, Rset, Quit };

  explicit CSmtpSession(const platform::MonotonicClock& clock = platform::SystemMonotonicClock());
  virtual ~CSmtpSession();

  void SetHost(const std::string& host) { m_host = host; }
  void SetPort(int port) { m_port = port; }
  // PEM certificates to trust for STARTTLS instead of the system's store.
  void SetTrustFile(const std::string& path) { m_trustFile = path; }
  void SetLog(MailLog log) { m_log = std::move(log); }

  // Opens the connection and the session. 0 or 1.
  int Connect();
  // Ends the session (QUIT when it is open) and closes the connection.
  void Quit();
  // Sends one message, opening a session first when none is open. 0 or 1; LastOutcome tells
  // whether a failure is worth a retry.
  int SendMessage(CMailMessage* message);
  int MailFrom(CMailMessage* message);
  int RcptTo(CMailMessage* message);
  int Data(CMailMessage* message);

  // Sends one command with its argument and reads the reply: the reply code, -1 when the
  // command could not be sent (CR, LF or NUL in the argument included) or no reply came.
  int Command(Verb verb, std::string_view argument = {});
  // Reads one reply into `text`. 0, or 1 when none could be read.
  int ReadReply(std::string* text);
  // The code of the first line that begins with three digits; -1 when there is none.
  static int ReplyCode(std::string_view reply);

  State GetState() const { return m_state; }
  SendOutcome LastOutcome() const { return m_outcome; }
  const std::string& LastError() const { return m_lastError; }
  const std::string& LastReply() const { return m_lastReply; }
  // The largest message the server announced with SIZE; 0 when it announced none.
  std::size_t SizeLimit() const { return m_sizeLimit; }
  CTimedMailSocket& Socket() { return m_socket; }

 private:
  void SetState(State next);
  int Fail(SendOutcome outcome, std::string error);
  int FailReply(Verb verb, int code);
  int Hello();
  void ReadExtensions(const std::string& reply);

  std::string m_host;
  std::string m_localName;
  std::string m_trustFile;
  bool m_bOpen = false;
  CTimedMailSocket m_socket;
  int m_port = 25;
  State m_state = State::Closed;
  SendOutcome m_outcome = SendOutcome::Sent;
  std::string m_lastError;
  std::string m_lastReply;
  bool m_bOffersTls = false;
  std::size_t m_sizeLimit = 0;
  MailLog m_log;
};

}  // namespace orvo::email
