/*
 * Speaks the client side of POP3 over a timed socket: log in, list, fetch and delete messages,
 * each step one command followed by one reply. A command goes out through SendCommand, its reply
 * is gathered line by line in a CPop3ReplySink, and ReadInto turns the outcome into 0 or 1 with
 * the reason left in m_lastError. Message numbers and unique ids sit in two parallel vectors
 * filled by Uidl, so Connect and then GetMessageCount or Uidl must run before an index means
 * anything. A reply that cannot be read whole goes to Abandon, which closes the connection,
 * whereas a plain refusal leaves the session usable.
 */
#include "email/pop3_session.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "email/mail_text.h"
#include "platform/md5.h"

namespace orvo::email {
namespace {

struct VerbInfo {
  CPop3Session::Verb verb;
  const char* text;
  bool multiLine;  // a positive reply runs to the line holding a single dot
  bool secret;     // the argument is never logged
};

// InfoOf indexes this table with the enum value, so the rows must stay in the order of
// CPop3Session::Verb; a row out of place would send another command's text.
constexpr VerbInfo kVerbs[] = {
    {CPop3Session::Verb::Capa, "CAPA", true, false},
    {CPop3Session::Verb::Stls, "STLS", false, false},
    {CPop3Session::Verb::Apop, "APOP", false, true},
    {CPop3Session::Verb::User, "USER", false, false},
    {CPop3Session::Verb::Pass, "PASS", false, true},
    {CPop3Session::Verb::Stat, "STAT", false, false},
    {CPop3Session::Verb::Uidl, "UIDL", true, false},
    {CPop3Session::Verb::Top, "TOP", true, false},
    {CPop3Session::Verb::Retr, "RETR", true, false},
    {CPop3Session::Verb::Dele, "DELE", false, false},
    {CPop3Session::Verb::Quit, "QUIT", false, false},
};

const VerbInfo& InfoOf(CPop3Session::Verb verb) { return kVerbs[static_cast<int>(verb)]; }

// The names are indexed by the enum value and must follow the order of CPop3Session::State.
const char* StateName(CPop3Session::State state) {
  static constexpr const char* kNames[] = {"closed", "greeting", "CAPA", "STLS", "APOP",
                                           "USER",   "PASS",     "transaction", "QUIT"};
  return kNames[static_cast<int>(state)];
}

constexpr std::size_t kStatusLimit = 4096;
constexpr std::size_t kListingBytes = 64u << 20;
// The status line counts as a line too, so a listing can hold at most 999999 entries.
constexpr std::size_t kListingLines = 1000000;
constexpr std::size_t kHeaderBlockLimit = 1u << 20;  // a message's header lines [bytes]

// A decimal number of at most `maxValue`; false for anything else.
bool ParseNumber(std::string_view text, long long maxValue, long long* value) {
  if (text.empty() || text.size() > 19) return false;
  long long result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result > maxValue) return false;
  *value = result;
  return true;
}

// Strips every trailing CR and LF, not just one pair, so lines ending in a bare LF are handled as
// well.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

CPop3ReplySink::CPop3ReplySink(bool multiLine, std::size_t byteLimit, std::size_t lineLimit)
    : CBufferSink(byteLimit), m_bMultiLine(multiLine), m_lineLimit(lineLimit) {}

// Takes each call as one whole line. Returning false tells the reader to stop; WantsMore reports
// the same through m_bComplete.
bool CPop3ReplySink::Append(const char* bytes, std::size_t length) {
  std::string_view line(bytes, length);
  // The line count is tested as well as the text, so an empty first line is still the status line
  // and the line after it is not mistaken for one.
  if (!m_bComplete && m_status.empty() && m_lines == 0) {
    m_status.assign(WithoutLineEnd(line.substr(0, kStatusLimit)));
    ++m_lines;
    // A refusal has no dot line even when the command's normal reply is multi-line; waiting for
    // one would block until the time-out.
    m_bComplete = !m_bMultiLine || !IsPositive();
    return !m_bComplete;
  }
  // The terminator must be tested before unstuffing: a content line "." arrives as "..", and with
  // the dot removed first it would end the message early.
  if (WithoutLineEnd(line) == ".") {
    m_bComplete = true;
    return false;
  }
  if (!line.empty() && line.front() == '.') line.remove_prefix(1);  // undo dot-stuffing
  // Going over either limit marks the reply complete although the server may still be sending,
  // which is why ReadInto must end the session afterwards.
  if (++m_lines > m_lineLimit || !CBufferSink::Append(line.data(), line.size())) {
    m_bOverLimit = true;
    m_bComplete = true;
    return false;
  }
  return true;
}

int CPop3Session::IsNegative(std::string_view reply) { return reply.rfind("+OK", 0) == 0 ? 0 : 1; }

CPop3Session::CPop3Session(const platform::MonotonicClock& clock) : m_socket(clock) {}

CPop3Session::~CPop3Session() { m_socket.Close(); }

void CPop3Session::SetState(State next) {
  if (m_log && next != m_state) {
    m_log(std::string("POP3 ") + m_host + ": from " + StateName(m_state) + " to " +
          StateName(next));
  }
  m_state = next;
}

// Always returns 1, so a caller can record the error and return in one statement.
int CPop3Session::Fail(std::string error) {
  m_lastError = std::move(error);
  if (m_log) m_log("POP3 " + m_host + ": " + m_lastError);
  return 1;
}

int CPop3Session::SendCommand(Verb verb, std::string_view argument) {
  // A line break inside the argument would end the command early and make the server read the
  // remainder as a further command.
  if (!IsSingleLineText(argument)) {
    return Fail(std::string(InfoOf(verb).text) + ": the argument holds a line break");
  }
  if (!m_socket.IsConnected()) return Fail(std::string(InfoOf(verb).text) + ": not connected");
  // Every reply answers one command: bytes that wait before a command is sent were not asked
  // for, and each later reply would be taken for the one before it.
  if (m_socket.HasUnreadData()) {
    const int failed =
        Fail(std::string(InfoOf(verb).text) + ": the server sent a reply that was not asked for (session ended)");
    Abandon();
    return failed;
  }
  std::string line = InfoOf(verb).text;
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  line += "\r\n";
  // Counted before sending, so a command whose send fails is included.
  ++m_commands;
  if (m_socket.SendAll(line.data(), line.size()) != 0) {
    return Fail(std::string(InfoOf(verb).text) + ": " + m_socket.LastError());
  }
  return 0;
}

void CPop3Session::Abandon() {
  m_bSessionFailed = true;
  // The server carries out deletions only on QUIT. Once a DELE was sent, the connection is dropped
  // without it, so the marks lapse and no message is lost in a session that is out of step.
  if (m_socket.IsConnected() && !m_bDeleteSent) {
    static constexpr char kQuit[] = "QUIT\r\n";
    // Written straight to the socket: SendCommand would find the unread bytes that may have led
    // here and call Abandon again.
    m_socket.SendAll(kQuit, sizeof kQuit - 1);  // no reply is awaited: it may be out of step
  }
  m_socket.Close();
  SetState(State::Closed);
}

int CPop3Session::ReadInto(CPop3ReplySink& sink, Verb verb) {
  const char* name = InfoOf(verb).text;
  m_bTooLarge = false;
  if (m_socket.ReceiveInto(sink) != 0) {
    // The socket reports an overlong line only through its error text, so this phrase has to match
    // the wording used there; otherwise LastFailureWasSize stays false and the failure looks worth
    // retrying.
    m_bTooLarge = m_socket.LastError().find("line longer") != std::string::npos;
    const int failed = Fail(std::string(name) + ": " + m_socket.LastError() + " (session ended)");
    Abandon();
    return failed;
  }
  if (sink.IsOverLimit()) {
    m_bTooLarge = true;
    const int failed = Fail(std::string(name) + ": the reply is too large (session ended)");
    Abandon();
    return failed;
  }
  // A refusal was read whole, so the connection stays open and in step for the next command.
  if (!sink.IsPositive()) {
    return Fail(std::string(name) + " refused: " +
                (sink.StatusLine().empty() ? std::string("empty reply") : sink.StatusLine()));
  }
  return 0;
}

int CPop3Session::Command(Verb verb, std::string_view argument) {
  if (SendCommand(verb, argument) != 0) return 1;
  CPop3ReplySink sink(false, kStatusLimit, 1);
  return ReadInto(sink, verb);
}

int CPop3Session::ReadGreeting() {
  m_timestamp.clear();  // a timestamp belongs to one greeting only
  CPop3ReplySink sink(false, kStatusLimit, 1);
  if (m_socket.ReceiveInto(sink) != 0) return Fail("greeting: " + m_socket.LastError());
  if (!sink.IsPositive()) return Fail("greeting refused: " + sink.StatusLine());
  const std::string& status = sink.StatusLine();
  // The timestamp keeps its angle brackets because they are part of the text APOP hashes: "+OK
  // ready <12.34@host>" yields "<12.34@host>". Without a complete pair it stays empty and APOP is
  // skipped.
  const auto open = status.find('<');
  const auto close = open == std::string::npos ? open : status.find('>', open);
  if (close != std::string::npos) m_timestamp = status.substr(open, close - open + 1);
  return 0;
}

// False means not offered, CAPA refused or connection lost; Connect tells the last case apart by
// asking whether the socket is still connected.
bool CPop3Session::ServerOffersTls() {
  if (SendCommand(Verb::Capa, {}) != 0) return false;
  CPop3ReplySink sink(true, 64 * 1024, 1000);
  if (ReadInto(sink, Verb::Capa) != 0) return false;
  std::string_view rest(sink.Body());
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string word(WithoutLineEnd(rest.substr(0, end)));
    // Only the keyword counts, so parameters are cut off: "SASL PLAIN" becomes "SASL". A line
    // without a blank is kept whole.
    word = word.substr(0, word.find(' '));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "STLS") return true;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return false;
}

int CPop3Session::Apop() {
  if (m_timestamp.empty()) return 1;
  const std::string digest = platform::MD5HexOf(m_timestamp + m_password);
  return Command(Verb::Apop, m_user + " " + digest);
}

int CPop3Session::UserPass() {
  SetState(State::User);
  if (Command(Verb::User, m_user) != 0) return 1;
  SetState(State::Pass);
  return Command(Verb::Pass, m_password);
}

int CPop3Session::Connect() {
  m_lastError.clear();
  m_uids.clear();
  m_numbers.clear();
  m_bListed = false;
  m_bDeleteSent = false;
  m_bTooLarge = false;
  m_bSessionFailed = false;
  SetState(State::Closed);
  // Checked here because APOP sends only a hash of the password, so SendCommand would not notice a
  // line break in it.
  if (!IsSingleLineText(m_user) || !IsSingleLineText(m_password)) {
    return Fail("the login name or password holds a line break");
  }
  if (m_socket.Connect(m_host, m_port) != 0) return Fail(m_socket.LastError());
  SetState(State::Greeting);
  if (ReadGreeting() != 0) {
    Quit();
    return 1;
  }
  SetState(State::Capa);
  const bool offersTls = ServerOffersTls();
  if (!m_socket.IsConnected()) {
    Quit();
    return 1;
  }
  if (!offersTls && !m_bClearTextReported) {
    m_bClearTextReported = true;  // once per account
    if (m_log) m_log("POP3 " + m_host + ": the server offers no STLS; the account " + m_user + " sends the password unencrypted");
  }
  if (offersTls) {
    SetState(State::Stls);
    // When the server offers STLS but then refuses it, the login is given up rather than continued
    // in plain text.
    if (Command(Verb::Stls) != 0) {
      Quit();
      return 1;
    }
    if (m_socket.StartTls(m_trustFile) != 0) {
      Fail(m_socket.LastError());
      Quit();
      return 1;
    }
  }
  if (!m_timestamp.empty()) {
    SetState(State::Apop);
    if (Apop() == 0) {
      SetState(State::Transaction);
      return 0;
    }
    // A refused APOP falls through to USER and PASS on the same connection; a lost connection ends
    // the attempt.
    if (!m_socket.IsConnected()) {
      Quit();
      return 1;
    }
  }
  if (UserPass() != 0) {
    const std::string error = "login as " + m_user + " failed: " + m_lastError;
    Quit();
    return Fail(error);
  }
  SetState(State::Transaction);
  return 0;
}

void CPop3Session::Quit() {
  if (m_socket.IsConnected() && m_state != State::Closed) {
    SetState(State::Quit);
    // Sending QUIT can overwrite m_lastError, so the earlier error is kept and callers that quit
    // after a failure still report its cause.
    const std::string error = m_lastError;
    if (Command(Verb::Quit) != 0) {
      // The server did not confirm: what was marked for deletion stays on it.
    }
    m_lastError = error;
  }
  m_socket.Close();
  SetState(State::Closed);
}

int CPop3Session::Stat(long long* count, long long* size) {
  if (SendCommand(Verb::Stat, {}) != 0) return 1;
  CPop3ReplySink sink(false, kStatusLimit, 1);
  if (ReadInto(sink, Verb::Stat) != 0) return 1;
  const std::string& status = sink.StatusLine();  // "+OK count size"
  const auto first = status.find(' ');
  const auto second = first == std::string::npos ? first : status.find(' ', first + 1);
  long long parsedCount = 0;
  long long parsedSize = 0;
  // For "+OK 2 320 octets" the blanks at 3 and 5 enclose the count "2", and the size runs from 6
  // to the next blank, giving "320"; anything after it is ignored. The outputs are written only
  // when both numbers parse.
  if (second == std::string::npos ||
      !ParseNumber(std::string_view(status).substr(first + 1, second - first - 1), LLONG_MAX / 10,
                   &parsedCount) ||
      !ParseNumber(std::string_view(status).substr(second + 1).substr(
                       0, status.find(' ', second + 1) - second - 1),
                   LLONG_MAX / 10, &parsedSize)) {
    return Fail("malformed STAT reply: " + status);
  }
  *count = parsedCount;
  *size = parsedSize;
  return 0;
}

int CPop3Session::Uidl() {
  if (SendCommand(Verb::Uidl, {}) != 0) return 1;
  CPop3ReplySink sink(true, kListingBytes, kListingLines);
  if (ReadInto(sink, Verb::Uidl) != 0) return 1;
  // Filled locally and moved into the members at the end, so a malformed line leaves the previous
  // listing intact and the two vectors equally long.
  std::vector<std::string> uids;
  std::vector<long> numbers;
  std::string_view rest(sink.Body());
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = WithoutLineEnd(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const auto space = line.find(' ');
    long long number = 0;
    if (space == std::string_view::npos || !ParseNumber(line.substr(0, space), INT_MAX, &number) ||
        number == 0 || space + 1 >= line.size()) {
      return Fail("malformed UIDL line: " + std::string(line.substr(0, 200)));
    }
    numbers.push_back(static_cast<long>(number));
    uids.emplace_back(line.substr(space + 1));
  }
  m_uids = std::move(uids);
  m_numbers = std::move(numbers);
  m_bListed = true;
  return 0;
}

int CPop3Session::GetMessageCount() {
  long long count = 0;
  long long size = 0;
  if (Stat(&count, &size) != 0) return 0;
  // STAT leaves out messages marked for deletion. Dele without keepListing shrinks the listing
  // along with it, while Dele with keepListing leaves it longer, so the next call lists again and
  // earlier indexes may then name other messages.
  if (!m_bListed || count != static_cast<long long>(m_uids.size())) {
    if (Uidl() != 0) return 0;
  }
  // The listing bounds the count: a STAT that claims more than the server listed is not trusted.
  return static_cast<int>(std::min<long long>(count, static_cast<long long>(m_uids.size())));
}

const char* CPop3Session::GetUid(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_uids.size()) return nullptr;
  // The pointer is valid only until the listing changes, through Uidl, Connect or a Dele that
  // removes an entry.
  return m_uids[static_cast<std::size_t>(index)].c_str();
}

int CPop3Session::Retrieve(int index, CMailMessage* message, bool headersOnly) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_numbers.size()) return 1;
  const Verb verb = headersOnly ? Verb::Top : Verb::Retr;
  const long number = m_numbers[static_cast<std::size_t>(index)];
  // TOP with 0 asks for the headers and no body lines.
  if (SendCommand(verb, headersOnly ? std::to_string(number) + " 0" : std::to_string(number)) != 0) {
    return 1;
  }
  CPop3ReplySink sink(true, m_messageLimit, SIZE_MAX);
  if (ReadInto(sink, verb) != 0) return 1;
  // The reply was read whole, so the session stays in step; only this message is dropped.
  const std::size_t headerEnd = sink.Body().find("\r\n\r\n");
  // Without an empty line the whole reply counts as header.
  if ((headerEnd == std::string::npos ? sink.Body().size() : headerEnd) > kHeaderBlockLimit) {
    m_bTooLarge = true;
    return Fail("message " + m_uids[static_cast<std::size_t>(index)] + ": its header is larger than " +
                std::to_string(kHeaderBlockLimit) + " bytes; dropped");
  }
  message->Parse(sink.Body());
  // Set after parsing, so the listed id replaces any "UID" header carried by the message text
  // itself.
  message->SetHeader("UID", m_uids[static_cast<std::size_t>(index)]);
  return 0;
}

int CPop3Session::Dele(int index, bool keepListing) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_numbers.size()) return 1;
  const long number = m_numbers[static_cast<std::size_t>(index)];
  // Set before sending: if the reply is lost, the server may already have marked the message, and
  // Abandon must then withhold QUIT.
  m_bDeleteSent = true;
  if (Command(Verb::Dele, std::to_string(number)) != 0) return 1;
  if (!keepListing) {
    // Both vectors lose the same position to stay parallel; every later index moves down by one.
    m_numbers.erase(m_numbers.begin() + index);
    m_uids.erase(m_uids.begin() + index);
  }
  return 0;
}

int CPop3Session::DeleteAll() {
  // GetMessageCount returns 0 for an empty mailbox and for a failure alike, so the error text is
  // cleared first to tell them apart.
  m_lastError.clear();
  const int count = GetMessageCount();
  if (count == 0 && !m_lastError.empty()) return 1;
  int result = 0;
  // One failed DELE does not stop the loop; the remaining messages are still tried and the result
  // stays 1.
  for (int index = count - 1; index >= 0; --index) result |= Dele(index, true);
  return result;
}

}  // namespace orvo::email
