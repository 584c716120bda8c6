// The POP3 and SMTP clients against a server on loopback that answers with the input's bytes:
// greetings, capability and extension lists, the APOP timestamp, STAT and UIDL listings,
// downloaded messages, and replies split, joined or malformed in any way. The SMTP server (and
// the POP3 server when bit 5 asks for it) sends all of its bytes at once on the first
// connection, so the client reads every reply through its line reader (replies that arrive
// together with the next one included, which a POP3 session takes for replies not asked for);
// otherwise the POP3 server answers each command with the next reply of its bytes (the first
// line, and for a positive reply to CAPA, UIDL, TOP or RETR the lines up to a single dot). Once
// its bytes are sent the server ends its side, so the client never waits for a time-out: a
// session either runs to its end or fails when the bytes run out.
//
// Input: a byte of choices (bit 0: SMTP, else POP3; bit 1: POP3 fetches headers only; bit 2:
// POP3 marks the fetched messages for deletion, SMTP sends a second message in the same
// session; bit 3: POP3 deletes every listed message; bit 4: POP3 keeps a deleted message in its
// listing; bit 5: POP3 gets every reply at once), then the server's bytes.

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "email/mail_message.h"
#include "email/pop3_session.h"
#include "email/smtp_session.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/tests/temp_dir.h"
#include "platform/unique_fd.h"

namespace {

using namespace orvo::email;
using orvo::platform::UniqueFd;

UniqueFd* g_listener = nullptr;
int g_port = 0;
std::string* g_noTrustFile = nullptr;

void SendAll(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
}

// The POP3 server's bytes, reply by reply.
class Pop3Replies {
 public:
  explicit Pop3Replies(std::string_view bytes) : m_rest(bytes) {}
  bool Empty() const { return m_rest.empty(); }
  // The command's word in capitals.
  static std::string Verb(std::string_view command) {
    std::string verb(command.substr(0, command.find_first_of(" \r\n")));
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return verb;
  }
  // The next reply to `command` (empty for the greeting).
  std::string Next(std::string_view command) {
    const std::string verb = Verb(command);
    const bool runsOn = verb == "CAPA" || verb == "UIDL" || verb == "TOP" || verb == "RETR";
    std::string reply(Line());
    if (!runsOn || !reply.starts_with("+OK")) return reply;
    while (!m_rest.empty()) {
      const std::string_view line = Line();
      reply += line;
      if (line.substr(0, line.find_last_not_of("\r\n") + 1) == ".") break;  // as the client reads it
    }
    return reply;
  }

 private:
  std::string_view Line() {
    const std::size_t end = m_rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? m_rest.size() : end + 1;
    const std::string_view line = m_rest.substr(0, length);
    m_rest.remove_prefix(length);
    return line;
  }
  std::string_view m_rest;
};

// Gives the client's first connection `reply`, at once or (`paced`, POP3) reply by reply as
// the client's commands come, ends the sending side once it is all sent, and reads what the
// client sends until it closes; closes later connections at once (a client that opens a new
// session finds the server gone). Returns when `stop` becomes readable.
void Serve(std::string reply, int stop, bool paced) {
  UniqueFd peer;
  bool answered = false;
  Pop3Replies replies(reply);
  std::string received;
  const auto send = [&peer, &replies](std::string_view bytes) {
    SendAll(peer.Get(), bytes);
    if (replies.Empty()) ::shutdown(peer.Get(), SHUT_WR);
  };
  for (;;) {
    pollfd fds[3] = {{stop, POLLIN, 0}, {g_listener->Get(), POLLIN, 0}, {peer.Get(), POLLIN, 0}};
    if (::poll(fds, peer ? 3 : 2, -1) < 0) return;
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      UniqueFd next(::accept4(g_listener->Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (next && !answered) {
        answered = true;
        peer = std::move(next);
        if (paced) {
          send(replies.Next({}));
        } else {
          SendAll(peer.Get(), reply);
          ::shutdown(peer.Get(), SHUT_WR);
        }
      }
    }
    if (peer && fds[2].revents != 0) {
      char block[4096];
      const ssize_t got = ::recv(peer.Get(), block, sizeof block, 0);
      if (got <= 0) {
        peer = UniqueFd();
        continue;
      }
      if (!paced) continue;
      received.append(block, static_cast<std::size_t>(got));
      for (std::size_t end = received.find('\n'); end != std::string::npos; end = received.find('\n')) {
        const std::string command = received.substr(0, end);
        received.erase(0, end + 1);
        if (replies.Empty()) continue;
        send(replies.Next(command));
        // What follows STLS is a TLS handshake, which these bytes cannot answer: it ends at once.
        if (Pop3Replies::Verb(command) == "STLS") ::shutdown(peer.Get(), SHUT_WR);
      }
    }
  }
}

void RunPop3(std::uint8_t choices) {
  CPop3Session session;
  session.SetHost("127.0.0.1");
  session.SetPort(g_port);
  session.SetLogin("robot", "secret");
  session.SetTrustFile(*g_noTrustFile);
  session.SetMessageLimit(1 << 20);
  session.Socket().SetReceiveTimeout(5000);
  if (session.Connect() != 0) return;
  long long count = 0;
  long long size = 0;
  (void)session.Stat(&count, &size);
  const int listed = session.GetMessageCount();
  for (int i = 0; i < listed && i < 4; ++i) {
    (void)session.GetUid(i);
    CMailMessage message;
    if (session.Retrieve(i, &message, (choices & 2) != 0) != 0) break;
    if ((choices & 4) != 0) (void)session.Dele(i, (choices & 16) != 0);
  }
  (void)session.GetUid(listed);
  if ((choices & 8) != 0) (void)session.DeleteAll();
  session.Quit();
}

void RunSmtp(std::uint8_t choices) {
  CSmtpSession session;
  session.SetHost("127.0.0.1");
  session.SetPort(g_port);
  session.SetTrustFile(*g_noTrustFile);
  session.Socket().SetReceiveTimeout(5000);
  CMailMessage message;
  message.SetHeader("From", "Robot <robot@example.invalid>");
  message.SetHeader("To", "owner@example.invalid, \"Doe, J\" <j@example.invalid>");
  message.SetHeader("Subject", "Seen");
  message.SetBody("Something moved.\r\n.\r\nSecond line");
  if (session.SendMessage(&message) == 0 && (choices & 4) != 0) (void)session.SendMessage(&message);
  (void)session.SizeLimit();
  session.Quit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!listener || ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener.Get(), 4) != 0 ||
      ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    orvo::fuzz::Fail("no loopback listener");
  }
  g_listener = &listener;
  g_port = ntohs(address.sin_port);
  static orvo::platform::testing::TempDir folder;  // removed when the process exits
  static std::string noTrustFile = folder.File("no-such-trust-file.pem");
  g_noTrustFile = &noTrustFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvo::fuzz::FuzzInput input(data, size);
  const std::uint8_t choices = input.Byte();
  const UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  const bool paced = (choices & 1) == 0 && (choices & 32) == 0;
  std::thread server(Serve, std::string(orvo::fuzz::AsText(input.Rest())), stop.Get(), paced);
  if ((choices & 1) != 0) {
    RunSmtp(choices);
  } else {
    RunPop3(choices);
  }
  const std::uint64_t one = 1;
  (void)!::write(stop.Get(), &one, sizeof one);
  server.join();
  return 0;
}
