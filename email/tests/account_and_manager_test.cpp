// The mail account and the mail manager against real servers: a message sent through aiosmtpd
// lands in Dovecot's Maildir and comes back through POP3; deduplication, deletion after
// download, login failures, refused and deferred sends (smtp-sink), stopping.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "email/base64.h"
#include "email/mail_account.h"
#include "email/mail_manager.h"
#include "email/tests/mail_servers.h"
#include "email/tests/scripted_peer.h"
#include "platform/tests/temp_dir.h"

namespace orvo::email {
namespace {

using namespace testing;

// Raw mail as it would lie on the server. The id becomes the Message-ID, so equal arguments give
// the same mail twice.
std::string Delivery(const std::string& id, const std::string& subject) {
  return "From: owner@example.org\nTo: robot@example.org\nSubject: " + subject +
         "\nDate: Wed, 15 Jan 2025 09:15:03 +0000\nMessage-ID: <" + id + "@example.org>\n\nhello\n";
}

// Gives each test its own Dovecot server and an account logged in to it with the test certificate.
// The SMTP side is left open: a test calls UseSmtp before it polls or starts a manager.
class MailAccountWithServers : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(m_dir.Path().c_str(), 0755);
    ASSERT_TRUE(m_certificate.Make(m_dir.Path()));
    ::mkdir(m_dir.File("pop").c_str(), 0755);
    m_dovecot = std::make_unique<DovecotServer>(m_dir.File("pop"), DovecotServer::Options{true, true},
                                                &m_certificate);
    ASSERT_TRUE(m_dovecot->Start());
    m_account.m_popServer = "127.0.0.1";
    m_account.m_loginName = kTestUser;
    m_account.m_password = kTestPassword;
    m_account.SetTrustFile(m_certificate.certPath);
    m_account.SetPollIntervalMs(50);
    // The manager works on its own thread and may log while the test reads, so both sides take
    // m_logLock and Log returns a copy.
    m_account.SetLog([this](const std::string& line) {
      std::lock_guard lock(m_logLock);
      m_log += line + "\n";
    });
  }
  // Sets both ports together, so the POP3 port is passed again each time the SMTP port changes.
  void UseSmtp(int port) { m_account.SetPorts(m_dovecot->Port(), port); }
  std::string Log() {
    std::lock_guard lock(m_logLock);
    return m_log;
  }

  platform::testing::TempDir m_dir;
  TestCertificate m_certificate;
  std::unique_ptr<DovecotServer> m_dovecot;
  CMailAccount m_account;
  std::mutex m_logLock;
  std::string m_log;
};

TEST_F(MailAccountWithServers, AMessageSentWithAnAttachmentComesBackThroughPop3) {
  // These must be on the server before the manager starts, because the first poll is what makes
  // them old mail.
  for (int i = 1; i <= 3; ++i) m_dovecot->AddMessage(Delivery("old" + std::to_string(i), "old"), i);
  MaildirSmtpServer smtpd;
  ASSERT_TRUE(smtpd.Start(m_dovecot->Maildir(), m_dir.File("smtpd.log"), &m_certificate));
  UseSmtp(smtpd.Port());
  std::string bytes;
  // Yields 0, 3, 7, 11, 15 and so on and runs through all 256 byte values, NUL, CR and LF
  // included, so damage by line handling or encoding shows in the final comparison.
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 31) >> 3);
  platform::testing::WriteFileText(m_dir.File("photo.jpg"), bytes);

  CMailManager manager(&m_account);
  // Mail already on the server is stored but never handed over.
  ASSERT_TRUE(Eventually([&] { return m_account.GetMessageCount() == 3; }));
  auto* message = new CMailMessage();
  message->SetHeader("From", "\"Robot\" <robot@example.org>");
  message->SetHeader("To", "robot@example.org");
  message->SetHeader("Subject", "Photo from the kitchen");
  message->SetBody("Here it is.");
  ASSERT_TRUE(message->AttachFile(m_dir.File("photo.jpg"), false, "image/jpeg"));
  // The manager takes ownership, so the message must not be touched or deleted afterwards.
  manager.QueueOutgoing(message);

  ASSERT_TRUE(Eventually([&] { return manager.HasNewMail(); })) << Log();
  EXPECT_EQ(manager.GetOutgoingCount(), 0);
  EXPECT_FALSE(manager.HasSendError()) << manager.LastSendError();
  EXPECT_FALSE(manager.HasReceiveError());
  CMailMessage pattern;
  pattern.SetHeader("Subject", "kitchen");
  // The inbox stays locked while the test uses the pointer it finds; ClearInboxAndUnlock ends that
  // use.
  manager.LockInbox();
  CMailMessage* arrived = manager.FindInboxMessage(&pattern);
  ASSERT_NE(arrived, nullptr);
  // A null pattern matches any message. It finds the same one, so none of the three old messages
  // was handed over before it.
  EXPECT_EQ(manager.FindInboxMessage(nullptr), arrived);
  ASSERT_EQ(arrived->GetPartCount(), 2);
  EXPECT_NE(arrived->GetPart(0)->GetBody().find("Here it is."), std::string::npos);
  // The attachment part's text: its headers, an empty line, then base64 lines.
  const std::string& part = arrived->GetPart(1)->GetBody();
  std::string encoded;
  for (const char c : part.substr(part.find("\r\n\r\n") + 4)) {
    if (c != '\r' && c != '\n') encoded += c;
  }
  // Base64 turns four characters into at most three bytes, so a buffer as long as the input
  // suffices: 133336 characters give 100000 bytes. The resize then cuts it to the decoded length.
  std::string decoded(encoded.size(), '\0');
  CBase64 codec;
  decoded.resize(codec.Decode(encoded.c_str(), reinterpret_cast<std::uint8_t*>(decoded.data())));
  EXPECT_EQ(decoded, bytes);
  manager.ClearInboxAndUnlock();
  EXPECT_FALSE(manager.HasNewMail());
  // Three old messages and the new one: clearing the inbox does not remove them from the account's
  // store.
  EXPECT_EQ(m_account.GetMessageCount(), 4);
  manager.Stop();
  EXPECT_EQ(Log().find(kTestPassword), std::string::npos);
}

TEST_F(MailAccountWithServers, DuplicatesAreNotStoredAgainAndEverythingStoredIsDeleted) {
  // No SMTP server listens there; this test sends nothing.
  UseSmtp(FreeLoopbackPort());
  m_account.SetDeleteAfterDownload(true);
  m_dovecot->AddMessage(Delivery("a", "first"), 1);
  m_dovecot->AddMessage(Delivery("b", "second"), 2);
  CMailManager manager(&m_account);
  // Waits for both conditions, because a message is stored before it is deleted on the server.
  ASSERT_TRUE(Eventually([&] { return m_account.GetMessageCount() == 2 && m_dovecot->MessageCount() == 0; }));

  m_dovecot->AddMessage(Delivery("a", "first"), 3);  // the same mail delivered again
  // The duplicate has to leave the server as well, although it is not stored a second time.
  ASSERT_TRUE(Eventually([&] { return m_dovecot->MessageCount() == 0; }));
  m_dovecot->AddMessage(Delivery("c", "third"), 4);
  ASSERT_TRUE(Eventually([&] { return manager.HasNewMail(); }));
  // Counts "a", "b" and "c"; a stored duplicate would make it 4.
  EXPECT_EQ(m_account.GetMessageCount(), 3);
  manager.LockInbox();
  ASSERT_NE(manager.FindInboxMessage(nullptr), nullptr);
  EXPECT_EQ(manager.FindInboxMessage(nullptr)->GetHeader("Subject"), "third");
  CMailMessage other;
  other.SetHeader("Subject", "first");
  // Neither the first "a", which was there at the start, nor its duplicate may reach the inbox.
  EXPECT_EQ(manager.FindInboxMessage(&other), nullptr);
  manager.ClearInboxAndUnlock();
  ASSERT_TRUE(Eventually([&] { return m_dovecot->MessageCount() == 0; }));
}

// What triggers need is kept (headers and decoded text, no attachment), and a later account of
// the same login that knows the stored unique ids fetches nothing again.
TEST_F(MailAccountWithServers, TextOnlyStorageAndKnownIdsAcrossAccounts) {
  UseSmtp(FreeLoopbackPort());
  const std::string attachment(300000, 'Q');
  m_dovecot->AddMessage(
      "From: owner@example.org\nSubject: with photo\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"zz\"\n\n--zz\nContent-Type: text/plain\n\nlook at this\n"
      "--zz\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n" +
          attachment + "\n--zz--\n",
      1);
  m_dovecot->AddMessage(Delivery("b", "second"), 2);
  m_account.SetKeepTextOnly(1 << 20);
  // Polls directly without a manager, so the results are there when the call returns and no
  // waiting is needed.
  ASSERT_TRUE(m_account.PollOnce()) << m_account.LastReceiveError();
  ASSERT_EQ(m_account.GetMessageCount(), 2);
  const CMailMessage* photo = m_account.GetMessage(0);
  // A message kept as text only has no parts; its text is found in the body of the message itself.
  EXPECT_EQ(photo->GetPartCount(), 0);
  EXPECT_EQ(photo->GetHeader("Subject"), "with photo");
  EXPECT_NE(photo->GetBody().find("look at this"), std::string::npos);
  EXPECT_EQ(photo->GetBody().find("QQQQ"), std::string::npos);

  // Starts with an empty store, so only the unique ids handed over can keep it from fetching. Both
  // messages are still on the server, since deletion was not switched on.
  CMailAccount later;
  later.m_popServer = "127.0.0.1";
  later.m_loginName = kTestUser;
  later.m_password = kTestPassword;
  later.SetPorts(m_dovecot->Port(), FreeLoopbackPort());
  later.SetTrustFile(m_certificate.certPath);
  later.SetKnownUids(m_account.KnownUids());
  ASSERT_TRUE(later.PollOnce()) << later.LastReceiveError();
  EXPECT_EQ(later.LastFetchCount(), 0);
}

TEST_F(MailAccountWithServers, AFailedLoginIsReportedWithoutThePassword) {
  UseSmtp(FreeLoopbackPort());
  m_account.m_password = "wrong";
  CMailManager manager(&m_account);
  ASSERT_TRUE(Eventually([&] { return manager.HasReceiveError(); }));
  // The error has to name the login, so that the user can tell which account failed, while the
  // password stays out of the log.
  EXPECT_NE(m_account.LastReceiveError().find("login as robot failed"), std::string::npos);
  EXPECT_EQ(Log().find("wrong"), std::string::npos);
}

// Returns an owning pointer; tests pass it on with release() because the manager takes a raw
// pointer and owns it from then on.
std::unique_ptr<CMailMessage> Outgoing(const std::string& subject) {
  auto message = std::make_unique<CMailMessage>();
  message->SetHeader("From", "robot@example.org");
  message->SetHeader("To", "owner@example.org");
  message->SetHeader("Subject", subject);
  message->SetBody("text");
  return message;
}

TEST_F(MailAccountWithServers, ARefusedMessageIsDroppedAndADeferredOneWaitsInTheOutbox) {
  SmtpSinkServer refusing;
  // With -f smtp-sink answers the named command with a 5xx code, and with -r, used further down,
  // with a 4xx code. The first means Refused, the second RetryLater.
  ASSERT_TRUE(refusing.Start({"-f", "RCPT"}, m_dir.File("sink.log")));
  UseSmtp(refusing.Port());
  CMailManager manager(&m_account);
  // Longer than the test runs, so the deferred message is not tried again while the counts are
  // checked.
  manager.SetRetryDelayMs(60000);
  manager.QueueOutgoing(Outgoing("refused").release());
  ASSERT_TRUE(Eventually([&] { return manager.GetOutgoingCount() == 0; }));
  EXPECT_TRUE(manager.HasSendError());
  EXPECT_EQ(manager.RefusedCount(), 1);
  EXPECT_NE(manager.LastSendError().find("RCPT TO refused: 500"), std::string::npos);

  // Without this the wait below would end at once on the error of the refused message.
  manager.ClearSendError();
  SmtpSinkServer deferring;
  ASSERT_TRUE(deferring.Start({"-r", "RCPT"}, m_dir.File("sink2.log")));
  UseSmtp(deferring.Port());
  manager.QueueOutgoing(Outgoing("deferred").release());
  manager.QueueOutgoing(Outgoing("behind it").release());
  ASSERT_TRUE(Eventually([&] { return manager.HasSendError(); }));
  // A deferral drops nothing: the failed message and the one queued behind it both stay, and
  // RefusedCount still shows only the first case.
  EXPECT_EQ(manager.GetOutgoingCount(), 2);
  EXPECT_EQ(manager.RefusedCount(), 1);
  // Deleting the manager now deletes both waiting messages without sending them.
}

TEST_F(MailAccountWithServers, ADeferredMessageIsSentOnceTheServerTakesItAgain) {
  // Each Line takes one client command. The first session runs EHLO, MAIL, RCPT (answered 451),
  // RSET and QUIT; the second goes through to DATA and QUIT. The plain "250 ok" to EHLO offers no
  // STARTTLS. A change in the client's order of commands breaks this script.
  ScriptedPeer smtp({Accept(), Send("220 busy\r\n"), Line(), Send("250 ok\r\n"), Line(),
                     Send("250 ok\r\n"), Line(), Send("451 try later\r\n"), Line(),
                     Send("250 ok\r\n"), Line(), Send("221 bye\r\n"), CloseConnection(),
                     Accept(), Send("220 ready\r\n"), Line(), Send("250 ok\r\n"), Line(),
                     Send("250 ok\r\n"), Line(), Send("250 ok\r\n"), Line(),
                     Send("354 go\r\n"), UntilDot(), Send("250 queued\r\n"), Line(),
                     Send("221 bye\r\n"), Hold()});
  UseSmtp(smtp.Port());
  CMailManager manager(&m_account);
  manager.SetRetryDelayMs(10);
  manager.QueueOutgoing(Outgoing("deferred once").release());
  ASSERT_TRUE(Eventually([&] { return manager.GetOutgoingCount() == 0; }));
  EXPECT_TRUE(manager.HasSendError());  // the first attempt failed
  EXPECT_EQ(manager.RefusedCount(), 0);
  const auto transcript = smtp.Transcript();
  // The first attempt ended at RCPT, before DATA, so the text of the message crosses the
  // connection only once.
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "Subject: deferred once"), 1);
}

TEST_F(MailAccountWithServers, AnUnreachableSmtpServerKeepsTheMessageAndStopEndsEverything) {
  UseSmtp(FreeLoopbackPort());
  CMailManager manager(&m_account);
  manager.QueueOutgoing(Outgoing("unreachable").release());
  ASSERT_TRUE(Eventually([&] { return manager.HasSendError(); }));
  EXPECT_EQ(manager.GetOutgoingCount(), 1);
  // The word comes from the failed connection here, not from an SMTP reply, and the message
  // therefore stays queued.
  EXPECT_NE(manager.LastSendError().find("refused"), std::string::npos) << manager.LastSendError();
  manager.Stop();
  // Stop must not discard what is still waiting.
  EXPECT_EQ(manager.GetOutgoingCount(), 1);
}

// Cancel comes from the GUI thread while the queue's worker attaches a file to the same message.
TEST(MessageCancel, CancelWhileAnotherThreadAttachesFilesIsNoRace) {
  platform::testing::TempDir dir;
  platform::testing::WriteFileText(dir.File("photo.jpg"), std::string(200000, 'p'));
  // The overlap of the two threads depends on timing, so the attempt is repeated to hit different
  // moments of the attaching.
  for (int round = 0; round < 20; ++round) {
    CMailMessage message;
    message.SetBody("body");
    std::atomic<bool> attaching{true};
    std::thread worker([&] {
      for (int i = 0; i < 4; ++i) message.AttachFile(dir.File("photo.jpg"), false, "image/jpeg");
      // Set after the last file, so that Cancel keeps coming during all four calls and the loop
      // below still ends.
      attaching = false;
    });
    while (attaching.load()) message.Cancel();
    worker.join();
    // One part for the body and four files at most. Only an upper bound can be checked, because
    // Cancel may strike at any point.
    EXPECT_LE(message.GetPartCount(), 5);
  }
}

}  // namespace
}  // namespace orvo::email
