/*
 * Drives an SMTP conversation over one timed socket, from the greeting to QUIT. SendMessage checks
 * the message, opens a session through Connect when none is usable, then runs MailFrom, RcptTo and
 * Data in that order. Each step sends its command through Command, which collects the answer in a
 * CSmtpReplySink and returns the reply code, and the ranges in kVerbs decide whether the session
 * goes on. A failed step leaves its text in m_lastError and its verdict in m_outcome, from which
 * the caller learns whether a retry makes sense. The message itself bypasses Command and is
 * streamed through CSocketSink.
 */
#include "email/smtp_session.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

#include "email/mail_text.h"

namespace orvo::email {
namespace {

struct VerbInfo {
  CSmtpSession::Verb verb;
  const char* text;     // the command, with the separator before its argument
  bool hasArgument;
  int passLow, passHigh;  // reply codes that let the session go on
};

// One row per command; replies outside the pass range fail the step.
constexpr VerbInfo kVerbs[] = {
    {CSmtpSession::Verb::Ehlo, "EHLO ", true, 200, 299},
    {CSmtpSession::Verb::Helo, "HELO ", true, 200, 299},
    {CSmtpSession::Verb::StartTls, "STARTTLS", false, 220, 220},
    {CSmtpSession::Verb::MailFrom, "MAIL FROM:", true, 200, 299},
    {CSmtpSession::Verb::RcptTo, "RCPT TO:", true, 200, 299},
    {CSmtpSession::Verb::Data, "DATA", false, 354, 354},  // only 354 lets the message go
    {CSmtpSession::Verb::Rset, "RSET", false, 200, 299},
    {CSmtpSession::Verb::Quit, "QUIT", false, 200, 299},
};

// The enumerator's value is the row number, so kVerbs must list the verbs in the order in which
// Verb declares them.
const VerbInfo& InfoOf(CSmtpSession::Verb verb) { return kVerbs[static_cast<int>(verb)]; }

// Command's -1 lies below each passLow, so a lost connection or an unusable reply fails here
// without a test of its own.
bool Passes(CSmtpSession::Verb verb, int code) {
  return code >= InfoOf(verb).passLow && code <= InfoOf(verb).passHigh;
}

// Indexed by the enumerator's value: a state added to State needs its name at the same position
// here.
const char* StateName(CSmtpSession::State state) {
  static constexpr const char* kNames[] = {"closed", "greeting", "EHLO",     "HELO",
                                           "STARTTLS", "ready",  "MAIL",     "RCPT",
                                           "DATA",   "message",  "RSET",     "QUIT"};
  return kNames[static_cast<int>(state)];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr unsigned kFinalReplyMs = 600000;  // the reply after the message's end

// An address fit for "<...>" in MAIL FROM and RCPT TO: no angle brackets (a ">" would end the
// path and let the rest pass as ESMTP parameters), no line breaks, no spaces.
bool IsPlainAddress(std::string_view address) {
  // Empty text is rejected too, so MailFrom has to let the empty sender through by itself.
  return !address.empty() && address.find_first_of("<> \t\r\n") == std::string_view::npos &&
         IsSingleLineText(address);
}

// A reply as one log line: its lines joined with " / ".
std::string OneLine(std::string_view reply) {
  std::string text;
  while (!reply.empty()) {
    const auto end = reply.find('\n');
    std::string_view line = reply.substr(0, end);
    reply.remove_prefix(end == std::string_view::npos ? reply.size() : end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines add no separator: "250-a\r\n\r\n250 b\r\n" becomes "250-a / 250 b".
    if (line.empty()) continue;
    if (!text.empty()) text += " / ";
    text += line;
  }
  return text;
}

// The name goes into EHLO, HELO and the Message-ID, so a name with characters other than letters,
// digits, "-" and "." is replaced as a whole: "my_pc" gives "localhost".
std::string LocalHostName() {
  char name[256] = {};
  // One byte is held back and the array starts zeroed, so the text ends in NUL even when a long
  // name is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  std::string text(name);
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return "localhost";
  }
  return text.empty() ? "localhost" : text;
}

// Combines the time in microseconds, a counter shared by all sessions of the process and a random
// number: two ids made in the same microsecond still differ through the counter.
std::string MakeMessageId(const std::string& localName) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  char text[160];
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::snprintf(text, sizeof text, "<%llx.%x.%08x@%s>",
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                counter.fetch_add(1), random(), localName.c_str());
  return text;
}

// Streams the message into the socket in blocks and remembers how the text ended.
class CSocketSink final : public CDataSink {
 public:
  explicit CSocketSink(CTimedMailSocket& socket) : m_socket(socket) { m_buffer.reserve(kBlock); }
  // A failure is sticky: once a send has failed, later calls do nothing and return false, which
  // tells the writer to stop.
  bool Append(const char* bytes, std::size_t length) override {
    if (m_bFailed || length == 0) return !m_bFailed;
    // Only the last two bytes matter, but they may come in separate calls: "x\r" leaves 0x780D,
    // and a following "\n" shifts it to 0x0D0A.
    for (std::size_t i = length >= 2 ? length - 2 : 0; i < length; ++i) {
      m_tail = ((m_tail << 8) | static_cast<unsigned char>(bytes[i])) & 0xFFFF;
    }
    // The buffered bytes must leave before a large block is sent directly, or the text would
    // arrive out of order.
    if (m_buffer.size() + length > kBlock) Flush();
    if (length >= kBlock) {
      m_bFailed = m_bFailed || m_socket.SendAll(bytes, length) != 0;
    } else {
      m_buffer.append(bytes, length);
    }
    return !m_bFailed;
  }
  bool Flush() {
    if (!m_bFailed && !m_buffer.empty()) m_bFailed = m_socket.SendAll(m_buffer.data(),
                                                                      m_buffer.size()) != 0;
    m_buffer.clear();
    return !m_bFailed;
  }
  bool EndsWithLineBreak() const { return (m_tail & 0xFFFF) == 0x0D0A; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  CTimedMailSocket& m_socket;
  std::string m_buffer;
  unsigned m_tail = 0;
  bool m_bFailed = false;
};

}  // namespace

// Expects one whole line per call. Returning false means that the reply is over, which is also the
// normal end; IsMalformed tells the two apart.
bool CSmtpReplySink::Append(const char* bytes, std::size_t length) {
  const std::string_view line(bytes, length);
  if (!CBufferSink::Append(bytes, length)) {
    m_bComplete = true;
    m_bMalformed = Overflowed();
    return false;
  }
  const bool coded = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
  // A bare "250" without text or line end is treated like "250\n", a final line.
  const char after = line.size() > 3 ? line[3] : '\n';
  if (!coded || (after != '-' && after != ' ' && after != '\r' && after != '\n')) {
    m_bMalformed = true;
    m_bComplete = true;
  } else if (after != '-') {
    m_bComplete = true;
  }
  return !m_bComplete;
}

CSmtpSession::CSmtpSession(const platform::MonotonicClock& clock) : m_socket(clock) {}

// Sends no QUIT and so waits for no reply; a caller who wants an orderly end calls Quit first.
CSmtpSession::~CSmtpSession() { m_socket.Close(); }

void CSmtpSession::SetState(State next) {
  if (m_log && next != m_state) {
    m_log(std::string("SMTP ") + m_host + ": from " + StateName(m_state) + " to " +
          StateName(next));
  }
  m_state = next;
}

// Returns 1 so that a step can record its failure and leave in one statement.
int CSmtpSession::Fail(SendOutcome outcome, std::string error) {
  m_outcome = outcome;
  m_lastError = std::move(error);
  if (m_log) m_log("SMTP " + m_host + ": " + m_lastError);
  return 1;
}

// Turns a reply code into a verdict: -1 and 4xx codes such as 451 give RetryLater, 550 gives
// Refused. The command's separator is trimmed for the text, so "RCPT TO:" reads "RCPT TO refused:
// ...".
int CSmtpSession::FailReply(Verb verb, int code) {
  std::string what = std::string(InfoOf(verb).text);
  while (!what.empty() && (what.back() == ' ' || what.back() == ':')) what.pop_back();
  if (code < 0) {
    return Fail(SendOutcome::RetryLater, what + ": " + (m_socket.LastError().empty()
                                                            ? std::string("no valid reply")
                                                            : m_socket.LastError()));
  }
  return Fail(code >= 500 ? SendOutcome::Refused : SendOutcome::RetryLater,
              what + " refused: " + OneLine(m_lastReply));
}

int CSmtpSession::ReplyCode(std::string_view reply) {
  while (!reply.empty()) {
    if (reply.size() >= 3 && IsDigit(reply[0]) && IsDigit(reply[1]) && IsDigit(reply[2])) {
      return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
    }
    const auto end = reply.find("\r\n");
    if (end == std::string_view::npos) break;
    reply.remove_prefix(end + 2);
  }
  return -1;
}

int CSmtpSession::ReadReply(std::string* text) {
  text->clear();
  if (!m_bOpen) return 1;
  CSmtpReplySink sink;
  if (m_socket.ReceiveInto(sink) != 0) return 1;
  // The text is handed out even on failure, so LastReply can show what the server really said.
  if (sink.IsMalformed()) {
    *text = sink.Text();
    return 1;
  }
  *text = sink.Text();
  return 0;
}

int CSmtpSession::Command(Verb verb, std::string_view argument) {
  const VerbInfo& info = InfoOf(verb);
  // Cleared before the early returns, so that a command that was never sent does not leave the
  // previous reply in place.
  m_lastReply.clear();
  if (!IsSingleLineText(argument) || !m_socket.IsConnected()) return -1;
  std::string line = info.text;
  if (info.hasArgument) line += argument;
  line += "\r\n";
  if (m_socket.SendAll(line.data(), line.size()) != 0) return -1;
  if (ReadReply(&m_lastReply) != 0) return -1;
  return ReplyCode(m_lastReply);
}

// Both values are reset first: after STARTTLS the answers from the plain connection no longer
// count, and an extension missing from the new reply must not survive from the old one.
void CSmtpSession::ReadExtensions(const std::string& reply) {
  m_bOffersTls = false;
  m_sizeLimit = 0;
  std::string_view rest(reply);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.size() < 4) continue;
    // Drops the code and its separator: "250-SIZE 1000" becomes "SIZE 1000", whose number starts
    // at index 5 and gives a limit of 1000.
    line.remove_prefix(4);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    std::string keyword(line.substr(0, line.find(' ')));
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword == "STARTTLS") m_bOffersTls = true;
    if (keyword == "SIZE" && line.size() > 5) {
      m_sizeLimit = static_cast<std::size_t>(std::strtoull(std::string(line.substr(5)).c_str(),
                                                           nullptr, 10));
    }
  }
}

int CSmtpSession::Hello() {
  SetState(State::Ehlo);
  int code = Command(Verb::Ehlo, m_localName);
  if (Passes(Verb::Ehlo, code)) {
    ReadExtensions(m_lastReply);
    return 0;
  }
  // HELO is tried only when the server did answer; with no valid reply there is nothing to fall
  // back on.
  if (code < 0) return FailReply(Verb::Ehlo, code);
  SetState(State::Helo);
  m_bOffersTls = false;
  m_sizeLimit = 0;
  code = Command(Verb::Helo, m_localName);
  if (Passes(Verb::Helo, code)) return 0;
  FailReply(Verb::Helo, code);
  m_outcome = SendOutcome::RetryLater;  // the server refused the session, not this message
  return 1;
}

int CSmtpSession::Connect() {
  m_outcome = SendOutcome::RetryLater;
  m_lastError.clear();
  if (m_socket.Connect(m_host, m_port) != 0) {
    SetState(State::Closed);
    return Fail(SendOutcome::RetryLater, m_socket.LastError());
  }
  // Must be set before the greeting is read, because ReadReply refuses to read while it is false.
  m_bOpen = true;
  SetState(State::Greeting);
  std::string greeting;
  const int read = ReadReply(&greeting);
  m_lastReply = greeting;
  if (read != 0) {
    Fail(SendOutcome::RetryLater, "greeting: " + (m_socket.LastError().empty()
                                                      ? std::string("no valid reply")
                                                      : m_socket.LastError()));
    Quit();
    return 1;
  }
  // Even a 554 here turns away the session and not the message, so the outcome stays RetryLater.
  if (ReplyCode(greeting) < 200 || ReplyCode(greeting) > 299) {
    Fail(SendOutcome::RetryLater, "the server refused the session: " + OneLine(greeting));
    Quit();
    return 1;
  }
  m_localName = LocalHostName();
  if (Hello() != 0) {
    Quit();
    return 1;
  }
  if (m_bOffersTls) {
    SetState(State::StartTls);
    const int code = Command(Verb::StartTls);
    // A refused STARTTLS ends the session; it does not go on in plain text once TLS was offered.
    if (!Passes(Verb::StartTls, code)) {
      FailReply(Verb::StartTls, code);
      m_outcome = SendOutcome::RetryLater;
      Quit();
      return 1;
    }
    if (m_socket.StartTls(m_trustFile) != 0) {
      Fail(SendOutcome::RetryLater, m_socket.LastError());
      Quit();
      return 1;
    }
    // The extensions learned before the handshake came over the plain connection, so they are
    // asked for again under TLS.
    if (Hello() != 0) {
      Quit();
      return 1;
    }
  }
  SetState(State::Ready);
  return 0;
}

void CSmtpSession::Quit() {
  // The reply to QUIT is ignored, since the connection closes either way. m_bOpen is cleared only
  // afterwards because Command reads through ReadReply.
  if (m_bOpen && m_socket.IsConnected()) {
    SetState(State::Quit);
    Command(Verb::Quit);
  }
  m_bOpen = false;
  m_socket.Close();
  SetState(State::Closed);
}

int CSmtpSession::MailFrom(CMailMessage* message) {
  SetState(State::MailFrom);
  const std::string from = ExtractAddress(message->GetHeader("From"));
  // An empty sender is let through and gives "MAIL FROM:<>", the null reverse path.
  if (!from.empty() && !IsPlainAddress(from)) {
    return Fail(SendOutcome::Refused, "the sender address is not a plain address: " + from);
  }
  const int code = Command(Verb::MailFrom, "<" + from + ">");
  if (Passes(Verb::MailFrom, code)) return 0;
  FailReply(Verb::MailFrom, code);
  return 1;
}

// All or nothing: the first address that is refused fails the whole message, even if earlier ones
// were accepted.
int CSmtpSession::RcptTo(CMailMessage* message) {
  SetState(State::RcptTo);
  const auto recipients = SplitAddressList(message->GetHeader("To"));
  if (recipients.empty()) return Fail(SendOutcome::Refused, "the message has no recipient");
  for (const std::string& address : recipients) {
    if (!IsPlainAddress(address)) {
      return Fail(SendOutcome::Refused, "the recipient address is not a plain address: " + address);
    }
    const int code = Command(Verb::RcptTo, "<" + address + ">");
    if (!Passes(Verb::RcptTo, code)) {
      FailReply(Verb::RcptTo, code);
      m_lastError += " (" + address + ")";
      return 1;
    }
  }
  return 0;
}

int CSmtpSession::Data(CMailMessage* message) {
  if (m_sizeLimit != 0) {
    // The DATA form is at most twice the stored text (line ends and leading dots): only a message
    // that might not fit is measured exactly.
    CCountingSink counter;
    message->Write(counter, false);
    // With a limit of 1000, a stored size of 500 can grow to 1000 at most and passes unmeasured;
    // 501 is written a second time in its DATA form for the exact count.
    if (counter.Count() > m_sizeLimit / 2) {
      counter = CCountingSink();
      message->Write(counter, true);
    }
    if (counter.Count() > m_sizeLimit) {
      return Fail(SendOutcome::Refused, "the message (" + std::to_string(counter.Count()) +
                                            " bytes) is larger than the server accepts (" +
                                            std::to_string(m_sizeLimit) + " bytes)");
    }
  }
  SetState(State::Data);
  const int code = Command(Verb::Data);
  if (!Passes(Verb::Data, code)) return FailReply(Verb::Data, code);
  SetState(State::Message);
  CSocketSink sink(m_socket);
  message->Write(sink, true);
  // The closing dot needs a line of its own: text ending in "\r\n" gets ".\r\n", while "hi" first
  // gets the missing line break.
  const std::string_view end = sink.EndsWithLineBreak() ? ".\r\n" : "\r\n.\r\n";
  // The result can be ignored, because the sink remembers a failure and Flush reports it.
  sink.Append(end.data(), end.size());
  if (!sink.Flush()) return Fail(SendOutcome::RetryLater, "sending the message: " +
                                                            m_socket.LastError());
  m_lastReply.clear();
  // The server may take its time over the final reply (RFC 5321 section 4.5.3.2.6: ten
  // minutes); Abort still ends the wait at once.
  const unsigned idleMs = m_socket.ReceiveTimeout();
  const unsigned deadlineMs = m_socket.ReplyDeadline();
  // The limits are only raised: 30000 ms becomes 600000, 900000 stays, and a deadline of 0 stays
  // 0.
  m_socket.SetReceiveTimeout(std::max(idleMs, kFinalReplyMs));
  m_socket.SetReplyDeadline(deadlineMs == 0 ? 0 : std::max(deadlineMs, kFinalReplyMs));
  const int read = ReadReply(&m_lastReply);
  // Restored before the result is looked at, so that later commands on this socket, QUIT included,
  // get their usual limits back.
  m_socket.SetReceiveTimeout(idleMs);
  m_socket.SetReplyDeadline(deadlineMs);
  if (read != 0) {
    FailReply(Verb::Data, -1);
    if (m_socket.IsAborted()) return 1;
    // RetryLater would be wrong here: the server may have taken the message before the connection
    // broke, and a second attempt could deliver it twice.
    m_outcome = SendOutcome::MaybeDelivered;
    m_lastError += " after the whole message was sent: it may have been delivered";
    if (m_log) m_log("SMTP " + m_host + ": " + m_lastError);
    return 1;
  }
  const int accepted = ReplyCode(m_lastReply);
  // The verdict on the message itself: 452 leads to a retry, 554 to a refusal.
  if (accepted < 200 || accepted > 299) return FailReply(Verb::Data, accepted);
  return 0;
}

int CSmtpSession::SendMessage(CMailMessage* message) {
  m_outcome = SendOutcome::RetryLater;
  m_lastError.clear();
  if (message == nullptr) return Fail(SendOutcome::Refused, "no message");
  // Checked before connecting, so a message that cannot be sent costs no session. RcptTo repeats
  // the check because it can also be called directly.
  const auto recipients = SplitAddressList(message->GetHeader("To"));
  if (recipients.empty()) return Fail(SendOutcome::Refused, "the message has no recipient");
  for (const std::string& address : recipients) {
    if (!IsPlainAddress(address)) {
      return Fail(SendOutcome::Refused, "the recipient address is not a plain address: " + address);
    }
  }
  if (message->GetHeader("Date").empty()) message->SetDate();
  // Decides who ends the session: one opened by the caller stays open for further messages, one
  // opened here is closed after this message.
  const bool wasOpen = m_bOpen && m_socket.IsConnected();
  if (!wasOpen) {
    if (m_bOpen) Quit();  // the server dropped the session meanwhile
    if (Connect() != 0) return 1;
  }
  // Has to follow Connect, which sets m_localName. The header stays in the message, so a retry of
  // the same object carries the same id.
  if (message->GetHeader("Message-ID").empty()) {
    message->SetHeader("Message-ID", MakeMessageId(m_localName));
  }
  if (MailFrom(message) != 0 || RcptTo(message) != 0 || Data(message) != 0) {
    // A refused step is undone with RSET; either way the session is ended so that the next
    // attempt starts from a clean greeting.
    if (m_socket.IsConnected() && m_state != State::Message) {
      SetState(State::Rset);
      Command(Verb::Rset);
    }
    const std::string error = m_lastError;
    const SendOutcome outcome = m_outcome;
    Quit();
    m_lastError = error;
    m_outcome = outcome;
    return 1;
  }
  m_outcome = SendOutcome::Sent;
  SetState(State::Ready);
  if (!wasOpen) Quit();
  return 0;
}

}  // namespace orvo::email
