// The POP3 and SMTP clients against a server on loopback that answers with the input's bytes:
// greetings, capability and extension lists, the APOP timestamp, STAT and UIDL listings,
// downloaded messages, and replies split, joined or malformed in any way. The server sends all
// of its bytes at once on the first connection, then ends its side, so the client reads every
// reply through its line reader (replies that arrive together with the next one included) and
// never waits for a time-out: a session either runs to its end or fails when the bytes run out.
//
// Input: a byte of choices (bit 0: SMTP, else POP3; bit 1: POP3 fetches headers only; bit 2:
// POP3 marks the fetched messages for deletion, SMTP sends a second message in the same
// session; bit 3: POP3 deletes every listed message; bit 4: POP3 keeps a deleted message in its
// listing), then the server's bytes.

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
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

// Gives the client's first connection `reply`, then ends the sending side and reads what the
// client sends until it closes; closes later connections at once (a client that opens a new
// session finds the server gone). Returns when `stop` becomes readable.
void Serve(std::string reply, int stop) {
  UniqueFd peer;
  bool answered = false;
  for (;;) {
    pollfd fds[3] = {{stop, POLLIN, 0}, {g_listener->Get(), POLLIN, 0}, {peer.Get(), POLLIN, 0}};
    if (::poll(fds, peer ? 3 : 2, -1) < 0) return;
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      UniqueFd next(::accept4(g_listener->Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (next && !answered) {
        answered = true;
        std::size_t sent = 0;
        while (sent < reply.size()) {
          const ssize_t n =
              ::send(next.Get(), reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
        ::shutdown(next.Get(), SHUT_WR);
        peer = std::move(next);
      }
    }
    if (peer && fds[2].revents != 0) {
      char sink[4096];
      if (::recv(peer.Get(), sink, sizeof sink, 0) <= 0) peer = UniqueFd();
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
  std::thread server(Serve, std::string(orvo::fuzz::AsText(input.Rest())), stop.Get());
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
