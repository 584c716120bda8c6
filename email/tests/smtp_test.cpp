// The SMTP client: exact command transcripts against a scripted server with one error reply
// injected per step, and faults of a real server (Postfix's smtp-sink) and STARTTLS with aiosmtpd.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "email/smtp_session.h"
#include "email/tests/mail_servers.h"
#include "email/tests/scripted_peer.h"
#include "platform/tests/temp_dir.h"

namespace orvo::email {
namespace {

using namespace testing;
using Lines = std::vector<std::string>;

// Sends one standard message through the SMTP client and checks the return value, the outcome, the
// error text and, with scripted peers, the commands that arrived. The outcome tells a caller
// whether to retry, give up or expect a possible delivery, so most tests pin it together with the
// error. Scripted tests must supply a reply for each command in order; the tests with real servers
// start the server first and then aim the session at its port. The message is built here with
// awkward parts on purpose: a comma in the sender's quoted name and a body line holding a single
// dot.
std::unique_ptr<CMailMessage> MakeMessage(const std::string& to = "owner@example.org") {
  auto message = std::make_unique<CMailMessage>();
  message->SetHeader("From", "\"Robot, the\" <robot@example.org>");
  message->SetHeader("To", to);
  message->SetHeader("Subject", "Status");
  message->SetHeader("Date", "Wed, 15 Jan 2025 09:15:03 +0000");
  message->SetHeader("Message-ID", "<1@example.org>");
  message->SetBody("All well.\r\n.\r\n");
  return message;
}

// The client's lines for one message, from EHLO to QUIT, as this test's peers expect them.
std::vector<PeerStep> Conversation(const std::vector<std::pair<bool, std::string>>& replies) {
  // The first of a pair says whether a client line is read before the reply goes out, and an empty
  // reply sends nothing. So {true, "250 ok"} reads one command and answers it.
  std::vector<PeerStep> steps = {Accept(), Send("220 peer ready\r\n")};
  for (const auto& [readsLine, reply] : replies) {
    if (readsLine) steps.push_back(Line());
    if (!reply.empty()) steps.push_back(Send(reply));
  }
  steps.push_back(Hold());
  return steps;
}

void Aim(CSmtpSession& smtp, const ScriptedPeer& peer) {
  smtp.SetHost("127.0.0.1");
  smtp.SetPort(peer.Port());
}

struct InjectedError {
  const char* name;
  // The exchange up to and including the refused step; the test adds the answers for the commands
  // that follow.
  std::vector<std::pair<bool, std::string>> replies;
  SendOutcome outcome;
  // Only a part of the error text, looked up with find, so wording around it may change.
  const char* errorPart;
  Lines lastCommands;  // the commands after the failing one
};

class SmtpInjectedErrors : public ::testing::TestWithParam<InjectedError> {};

// Each case runs the same check: the send fails, the session is closed, and the last commands are
// exactly those listed for the case.
TEST_P(SmtpInjectedErrors, EachRefusedStepEndsTheSessionWithItsError) {
  const InjectedError& c = GetParam();
  std::vector<std::pair<bool, std::string>> replies = c.replies;
  // After the failing step: RSET and QUIT (or QUIT alone) are read and answered.
  for (std::size_t i = 0; i < c.lastCommands.size(); ++i) replies.push_back({true, "250 ok\r\n"});
  ScriptedPeer peer(Conversation(replies));
  CSmtpSession smtp;
  Aim(smtp, peer);
  auto message = MakeMessage();
  EXPECT_EQ(smtp.SendMessage(message.get()), 1);
  EXPECT_EQ(smtp.LastOutcome(), c.outcome);
  EXPECT_NE(smtp.LastError().find(c.errorPart), std::string::npos) << smtp.LastError();
  EXPECT_EQ(smtp.GetState(), CSmtpSession::State::Closed);
  const Lines transcript = peer.Transcript();
  ASSERT_GE(transcript.size(), c.lastCommands.size());
  // Compares only the tail, as the commands before the refused step differ from case to case. The
  // size check above keeps the start of the range inside the transcript.
  EXPECT_EQ(Lines(transcript.end() - static_cast<long>(c.lastCommands.size()), transcript.end()),
            c.lastCommands);
}

// The hyphen in "250-" announces a further line and the space in "250 " marks the last. Neither a
// SIZE nor STARTTLS is offered, so the session goes on to MAIL directly.
const std::string kEhlo = "250-peer\r\n250 HELP\r\n";

// A 5xx reply to MAIL or DATA refuses the message for good, and a 4xx reply to RCPT asks for a
// later try. Two cases break that pattern: a refused HELO counts as RetryLater in spite of its
// 501, and so does a 250 to DATA, where only 354 lets the text go. In the Helo case the first
// reply turns down EHLO and the second the HELO that follows. No mail transaction is open at that
// point, so QUIT comes without RSET.
INSTANTIATE_TEST_SUITE_P(
    Steps, SmtpInjectedErrors,
    ::testing::Values(
        InjectedError{"Helo",
                      {{true, "500 what\r\n"}, {true, "501 no\r\n"}},
                      SendOutcome::RetryLater, "HELO refused: 501 no", {"QUIT"}},
        InjectedError{"MailPermanent",
                      {{true, kEhlo}, {true, "553 bad sender\r\n"}},
                      SendOutcome::Refused, "MAIL FROM refused: 553 bad sender", {"RSET", "QUIT"}},
        InjectedError{"RcptTransient",
                      {{true, kEhlo}, {true, "250 ok\r\n"}, {true, "451 later\r\n"}},
                      SendOutcome::RetryLater, "RCPT TO refused: 451 later", {"RSET", "QUIT"}},
        InjectedError{"DataNot354",
                      {{true, kEhlo}, {true, "250 ok\r\n"}, {true, "250 ok\r\n"},
                       {true, "250 but no go-ahead\r\n"}},
                      SendOutcome::RetryLater, "DATA refused: 250", {"RSET", "QUIT"}},
        InjectedError{"DataPermanent",
                      {{true, kEhlo}, {true, "250 ok\r\n"}, {true, "250 ok\r\n"},
                       {true, "554 no\r\n"}},
                      SendOutcome::Refused, "DATA refused: 554 no", {"RSET", "QUIT"}}),
    [](const auto& info) { return info.param.name; });

// The EHLO reply is cut inside a status code: "25" ends one send and "0-SIZE 100000" begins the
// next, so the client has to collect whole lines before it reads codes. After 354 the script reads
// ten lines: six headers, the blank line, two body lines and the closing dot.
TEST(SmtpSession, RepliesSplitOrJoinedStayInStepAndTheWholeTranscriptIsExact) {
  // The EHLO reply comes in pieces; the MAIL and RCPT replies arrive together early.
  ScriptedPeer peer({Accept(), Drip("220 peer\r\n"), Line(), Send("250-peer\r\n25"),
                     Send("0-SIZE 100000\r\n250 HELP\r\n"), Line(), Send("250 ok\r\n"), Line(),
                     Send("250 ok\r\n"), Line(), Send("250 ok\r\n"), Line(), Send("354 go\r\n"),
                     Line(), Line(), Line(), Line(), Line(), Line(), Line(), Line(), Line(),
                     Line(), Send("250 queued\r\n"), Line(), Send("221 bye\r\n"),
                     Hold()});
  CSmtpSession smtp;
  Aim(smtp, peer);
  // The comma inside the quotes does not separate addresses, and the empty entries at the end are
  // skipped, which leaves two recipients and two RCPT commands.
  auto message = MakeMessage("owner@example.org, \"Doe, J\" <j@example.org>, ,");
  ASSERT_EQ(smtp.SendMessage(message.get()), 0) << smtp.LastError();
  EXPECT_EQ(smtp.LastOutcome(), SendOutcome::Sent);
  EXPECT_EQ(smtp.SizeLimit(), 100000u);
  // The script ends when Hold sees the client close, so the transcript is complete from here on.
  peer.Join();
  Lines transcript = peer.Transcript();
  ASSERT_GE(transcript.size(), 2u);
  EXPECT_EQ(transcript[0].rfind("EHLO ", 0), 0u);
  // The name sent after EHLO is not compared; only the command before it was checked.
  transcript[0] = "EHLO";
  // The sender is the bare address without its quoted name. The body's single dot goes out as
  // "..", and the "." after it ends the message.
  EXPECT_EQ(transcript, (Lines{"EHLO", "MAIL FROM:<robot@example.org>",
                               "RCPT TO:<owner@example.org>", "RCPT TO:<j@example.org>", "DATA",
                               "To: owner@example.org, \"Doe, J\" <j@example.org>, ,",
                               "Subject: Status", "Message-ID: <1@example.org>",
                               "From: \"Robot, the\" <robot@example.org>",
                               "Date: Wed, 15 Jan 2025 09:15:03 +0000",
                               "Content-Type: text/plain; charset=UTF-8", "", "All well.", "..", ".", "QUIT"}));
}

TEST(SmtpSession, RecipientsAndHeadersWithLineBreaksNeverReachTheServer) {
  ScriptedPeer peer({Accept(), Send("220 peer\r\n"), Hold()});
  CSmtpSession smtp;
  Aim(smtp, peer);
  // The recipient list holds a comma and spaces but no address.
  auto message = MakeMessage(" , ");
  EXPECT_EQ(smtp.SendMessage(message.get()), 1);
  EXPECT_EQ(smtp.LastOutcome(), SendOutcome::Refused);
  EXPECT_EQ(smtp.LastError(), "the message has no recipient");
  EXPECT_TRUE(peer.Transcript().empty());
  // SetHeader reports false for a value with a line break, so such a recipient is stopped when the
  // message is built, long before a session sees it.
  EXPECT_FALSE(message->SetHeader("To", "a@b\r\nRCPT TO:<evil@x>"));
}

TEST(SmtpSession, AMessageLargerThanTheAnnouncedSizeIsRefusedBeforeSending) {
  // The script has an answer ready for more commands than the client needs to send; the steps left
  // over do no harm, because the peer stops waiting when the client closes.
  ScriptedPeer peer(Conversation({{true, "250-peer\r\n250 SIZE 100\r\n"},
                                  {true, "250 ok\r\n"},
                                  {true, "250 ok\r\n"},
                                  {true, "250 ok\r\n"},
                                  {true, "221 bye\r\n"}}));
  CSmtpSession smtp;
  Aim(smtp, peer);
  auto message = MakeMessage();
  // 200 bytes of body alone exceed the announced 100, whatever the headers add.
  message->SetBody(std::string(200, 'x'));
  EXPECT_EQ(smtp.SendMessage(message.get()), 1);
  EXPECT_EQ(smtp.LastOutcome(), SendOutcome::Refused);
  EXPECT_NE(smtp.LastError().find("larger than the server accepts (100 bytes)"),
            std::string::npos);
  const Lines transcript = peer.Transcript();
  // Only the absence of DATA is checked, so the session is free to refuse before or after MAIL and
  // RCPT.
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "DATA"), 0);
}

// --- Postfix's smtp-sink ---------------------------------------------------------------------

class SmtpSinkFaults : public ::testing::Test {
 protected:
  // The options go to smtp-sink and choose the fault it plays. Each test calls this before Send,
  // which needs the sink's port.
  bool StartSink(const std::vector<std::string>& options) {
    return m_sink.Start(options, m_dir.File("sink.log"));
  }
  // Inside this fixture the name hides the script shorthand Send. The same session is used for
  // each call, so a second call shows whether it recovers from the first.
  int Send(CMailMessage* message) {
    m_smtp.SetHost("127.0.0.1");
    m_smtp.SetPort(m_sink.Port());
    return m_smtp.SendMessage(message);
  }
  // Members are destroyed in reverse order: the session first, then the sink, and the directory
  // with the sink's log last.
  platform::testing::TempDir m_dir;
  SmtpSinkServer m_sink;
  CSmtpSession m_smtp;
};

TEST_F(SmtpSinkFaults, ServerWithoutEsmtpIsGreetedWithHeloAndTakesTheMessage) {
  // With -e the sink does not announce ESMTP, and with -d it writes the messages it takes to
  // files.
  ASSERT_TRUE(StartSink({"-e", "-d", m_dir.Path() + "/dump/%M."}));
  ::chmod(m_dir.Path().c_str(), 0777);
  auto message = MakeMessage();
  EXPECT_EQ(Send(message.get()), 0) << m_smtp.LastError();
}

TEST_F(SmtpSinkFaults, SoftRejectOnRcptIsWorthARetry) {
  // -r makes the sink answer the named command with a temporary 4xx error, here 450.
  ASSERT_TRUE(StartSink({"-r", "RCPT"}));
  auto message = MakeMessage();
  EXPECT_EQ(Send(message.get()), 1);
  EXPECT_EQ(m_smtp.LastOutcome(), SendOutcome::RetryLater);
  EXPECT_NE(m_smtp.LastError().find("RCPT TO refused: 450"), std::string::npos)
      << m_smtp.LastError();
}

TEST_F(SmtpSinkFaults, HardRejectOnDataGivesTheMessageUp) {
  // -f is the permanent counterpart of -r and answers with a 5xx error, here 500, so another try
  // with the same message is pointless.
  ASSERT_TRUE(StartSink({"-f", "DATA"}));
  auto message = MakeMessage();
  EXPECT_EQ(Send(message.get()), 1);
  EXPECT_EQ(m_smtp.LastOutcome(), SendOutcome::Refused);
  EXPECT_NE(m_smtp.LastError().find("DATA refused: 500"), std::string::npos)
      << m_smtp.LastError();
}

// The server had the whole message when it went: it may have delivered it.
TEST_F(SmtpSinkFaults, ADropAfterTheDotMayHaveBeenDeliveredAndTheNextMessageReconnects) {
  // -q drops the connection without a reply at the named command; the dot stands for the end of
  // the message text.
  ASSERT_TRUE(StartSink({"-q", "."}));
  auto message = MakeMessage();
  EXPECT_EQ(Send(message.get()), 1);
  // Neither Sent nor RetryLater would be true here: the text went out in full but was never
  // confirmed, and a blind retry could deliver it twice.
  EXPECT_EQ(m_smtp.LastOutcome(), SendOutcome::MaybeDelivered);
  EXPECT_EQ(m_smtp.GetState(), CSmtpSession::State::Closed);
  EXPECT_EQ(Send(message.get()), 1);  // a fresh session, which fails the same way
  EXPECT_EQ(m_smtp.LastOutcome(), SendOutcome::MaybeDelivered);
}

TEST_F(SmtpSinkFaults, ADelayedReplyWithinTheIdleTimeOutIsWaitedFor) {
  // -w holds back the reply for one second, which the client must sit out without giving up.
  ASSERT_TRUE(StartSink({"-w", "1"}));
  auto message = MakeMessage();
  EXPECT_EQ(Send(message.get()), 0) << m_smtp.LastError();
}

// --- STARTTLS with aiosmtpd ----------------------------------------------------------------

TEST(SmtpStartTls, TheServersCertificateIsVerifiedBeforeTheMessageGoes) {
  platform::testing::TempDir dir;
  TestCertificate certificate;
  ASSERT_TRUE(certificate.Make(dir.Path()));
  // The parent comes first in the list, because mkdir creates one level only. new, cur and tmp are
  // the three directories a Maildir consists of.
  for (const char* sub : {"/Maildir", "/Maildir/new", "/Maildir/cur", "/Maildir/tmp"}) {
    ::mkdir((dir.Path() + sub).c_str(), 0755);
  }
  MaildirSmtpServer server;
  ASSERT_TRUE(server.Start(dir.Path() + "/Maildir", dir.File("smtpd.log"), &certificate));

  CSmtpSession trusting;
  trusting.SetHost("127.0.0.1");
  trusting.SetPort(server.Port());
  // The test's certificate is its own trust anchor here; this call is what separates the two
  // sessions, which otherwise have the same setup.
  trusting.SetTrustFile(certificate.certPath);
  auto message = MakeMessage();
  ASSERT_EQ(trusting.SendMessage(message.get()), 0) << trusting.LastError();

  CSmtpSession untrusting;  // the system's store does not know the test's certificate
  untrusting.SetHost("127.0.0.1");
  untrusting.SetPort(server.Port());
  // The same message that the first session delivered must fail here, so the message itself cannot
  // be the cause.
  EXPECT_EQ(untrusting.SendMessage(message.get()), 1);
  // Looking for "certificate" makes sure that the failure comes from the verification and not from
  // a lost connection.
  EXPECT_NE(untrusting.LastError().find("certificate"), std::string::npos)
      << untrusting.LastError();
}

}  // namespace
}  // namespace orvo::email
