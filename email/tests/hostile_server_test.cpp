// The email library against servers that misbehave (hostile_mail_server.py): a reset in the
// middle of STLS, a slow reply, a message over the size cap whose tail forges a reply, a line
// over the line cap, a server that drips without end, a late reply to the message's end, an
// address that would smuggle ESMTP parameters. Whatever the server does, the process lives,
// nothing is deleted that was not stored, and every stored message is the one its id names.
// Time moves only on a virtual clock: when the server says it withholds something, and in
// small steps while a cycle runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <functional>
#include <mutex>
#include <map>
#include <set>
#include <thread>

#include "email/mail_account.h"
#include "email/mail_manager.h"
#include "email/smtp_session.h"
#include "email/tests/mail_servers.h"
#include "email/tests/scripted_peer.h"
#include "platform/clock.h"
#include "platform/tests/temp_dir.h"

namespace orvo::email {
namespace {

using namespace testing;
using Set = std::set<std::string>;

std::size_t CountLines(const std::vector<std::string>& report, const std::string& prefix) {
  std::size_t count = 0;
  for (const auto& line : report) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// Runs `work` on a thread of its own. Each time the server reports a new "HOLD" the virtual
// clock jumps by `holdAdvanceMs`; meanwhile it moves 100 ms every 20 ms of real time, so that
// waits on a server that stays silent end (an honest reply comes long before 6 s of it).
void Drive(platform::VirtualClock& clock, const HostileMailServer& server, std::uint64_t holdAdvanceMs,
           const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::size_t holds = CountLines(server.Report(), "HOLD");
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done.load()) {
    const std::size_t now = CountLines(server.Report(), "HOLD");
    if (now > holds) {
      holds = now;
      clock.AdvanceMs(holdAdvanceMs);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock.AdvanceMs(100);
  }
  worker.join();
}

struct Pop3Case {
  const char* scenario;
  int cycles;
  std::uint64_t holdAdvanceMs;
  std::size_t messageLimit;  // 0: the account's default
  Set stored;                // unique ids stored at the end
  Set deleted;               // unique ids deleted on the server at the end
};

class HostilePop3 : public ::testing::TestWithParam<Pop3Case> {};

TEST_P(HostilePop3, NothingUnstoredIsDeletedAndEveryStoredMessageIsTheOneItsIdNames) {
  const Pop3Case& c = GetParam();
  platform::testing::TempDir dir;
  TestCertificate certificate;
  ASSERT_TRUE(certificate.Make(dir.Path()));
  HostileMailServer server;
  ASSERT_TRUE(server.Start(c.scenario, dir.Path(), &certificate));
  platform::VirtualClock clock;
  CMailAccount account(clock);
  account.SetTrustFile(certificate.certPath);
  account.m_popServer = "127.0.0.1";
  account.m_loginName = "robot";
  account.m_password = "pw";
  account.SetPorts(server.Port(), FreeLoopbackPort());
  account.SetDeleteAfterDownload(true);
  if (c.messageLimit != 0) account.SetMessageLimit(c.messageLimit);
  for (int cycle = 0; cycle < c.cycles; ++cycle) {
    Drive(clock, server, c.holdAdvanceMs, [&] { account.PollOnce(); });
  }

  Set stored;
  for (int i = 0; i < account.GetMessageCount(); ++i) {
    const CMailMessage* message = account.GetMessage(i);
    const std::string uid = message->GetHeader("UID");
    stored.insert(uid);
    // "uid-b" holds the message with subject "B".
    EXPECT_EQ(uid, "uid-" + std::string(1, static_cast<char>(message->GetHeader("Subject")[0] + 32)))
        << "subject " << message->GetHeader("Subject");
  }
  Set deleted;
  for (const auto& line : server.Report()) {
    if (line.rfind("DELETED ", 0) == 0) deleted.insert(line.substr(8));
  }
  EXPECT_EQ(stored, c.stored);
  EXPECT_EQ(deleted, c.deleted);
  for (const auto& uid : deleted) EXPECT_EQ(stored.count(uid), 1u) << uid << " deleted unstored";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePop3,
    ::testing::Values(
        // The peer resets the connection once TLS is up: closing the TLS session raises no
        // SIGPIPE, the process goes on.
        Pop3Case{"reset-after-stls", 1, 0, 0, {}, {}},
        // B's reply comes 7 s late: the session ends with A stored and nothing deleted; the
        // next session fetches B and C afresh.
        Pop3Case{"slow-reply", 2, 7000, 0, {"uid-a", "uid-b", "uid-c"}, {"uid-a", "uid-b", "uid-c"}},
        // A is over the cap and its tail looks like a reply: A stays on the server for good,
        // nothing forged is stored.
        Pop3Case{"oversize", 2, 0, 64 * 1024, {"uid-b", "uid-c"}, {"uid-b", "uid-c"}},
        // A line over the 1 MiB line cap does not hold up the messages after it.
        Pop3Case{"long-line", 2, 0, 0, {"uid-b", "uid-c"}, {"uid-b", "uid-c"}},
        // A folded header is read in time proportional to its length; one over 1 MiB is dropped
        // (and left on the server) while the session goes on.
        Pop3Case{"folded-header", 2, 0, 0, {"uid-a", "uid-c"}, {"uid-a", "uid-c"}},
        // A reply that never ends is cut at the reply deadline.
        Pop3Case{"drip", 2, 301000, 0, {"uid-a", "uid-b", "uid-c"}, {"uid-a", "uid-b", "uid-c"}},
        // A message reply nobody asked for behind A's: the session ends before B's RETR with A
        // stored and nothing deleted; the next session fetches B and C afresh.
        Pop3Case{"extra-reply", 2, 0, 0, {"uid-a", "uid-b", "uid-c"}, {"uid-a", "uid-b", "uid-c"}}),
    [](const ::testing::TestParamInfo<Pop3Case>& info) {
      std::string name = info.param.scenario;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

std::unique_ptr<CMailMessage> Letter(const std::string& to) {
  auto message = std::make_unique<CMailMessage>();
  message->SetHeader("From", "robot@example.org");
  message->SetHeader("To", to);
  message->SetHeader("Subject", "late");
  message->SetBody("hello");
  return message;
}

TEST(HostileSmtp, AFinalReplyAfterEightSecondsIsWaitedForAndNoneInTenMinutesMayHaveBeenDelivered) {
  platform::testing::TempDir dir;
  HostileMailServer server;
  ASSERT_TRUE(server.Start("late-data-reply", dir.Path()));
  platform::VirtualClock clock;
  CSmtpSession smtp(clock);
  smtp.SetHost("127.0.0.1");
  smtp.SetPort(server.Port());
  auto message = Letter("owner@example.org");
  int result = -1;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = smtp.SendMessage(message.get());
    done = true;
  });
  // The server holds its reply: 8 s pass, then the reply comes.
  while (CountLines(server.Report(), "HOLD") == 0 && !done.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  clock.AdvanceMs(8000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a client that gave up has gone
  server.Go();
  worker.join();
  EXPECT_EQ(result, 0) << smtp.LastError();
  EXPECT_EQ(CountLines(server.Report(), "ACCEPTED"), 1u);

  // No reply in ten minutes: the message may have been delivered.
  Drive(clock, server, 601000, [&] { result = smtp.SendMessage(message.get()); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(smtp.LastOutcome(), SendOutcome::MaybeDelivered) << smtp.LastError();
  EXPECT_NE(smtp.LastError().find("may have been delivered"), std::string::npos) << smtp.LastError();
}

// A mailbox whose server takes every message and never answers the end of it.
class SilentAfterData final : public CMailbox {
 public:
  SendOutcome Deliver(CMailMessage*) override {
    ++attempts;
    return SendOutcome::MaybeDelivered;
  }
  std::atomic<int> attempts{0};
};

TEST(HostileSmtp, AMessageThatMayHaveBeenDeliveredIsSentOnceMoreAtMost) {
  SilentAfterData account;
  std::vector<std::string> log;
  std::mutex logLock;
  CMailManager manager(&account, [&](const std::string& line) {
    std::lock_guard lock(logLock);
    log.push_back(line);
  });
  manager.SetRetryDelayMs(1);
  manager.QueueOutgoing(Letter("owner@example.org").release());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (manager.GetOutgoingCount() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  manager.Stop();
  EXPECT_EQ(manager.GetOutgoingCount(), 0);
  EXPECT_EQ(account.attempts.load(), 2);
  std::lock_guard lock(logLock);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("not sent a third time"), std::string::npos) << log[1];
}

TEST(HostileSmtp, AnAngleBracketInAnAddressIsRefusedAndAMultiLineRefusalIsLoggedOnOneLine) {
  ScriptedPeer peer({Accept(), Send("220 ready\r\n"), Line(), Send("250 hi\r\n"), Line(),
                     Send("550-no such\r\n550-sender here\r\n550 at all\r\n"), Line(), Send("250 reset\r\n"),
                     Line(), Send("221 bye\r\n"), Hold()});
  std::vector<std::string> log;
  CSmtpSession smtp;
  smtp.SetHost("127.0.0.1");
  smtp.SetPort(peer.Port());
  smtp.SetLog([&](const std::string& line) { log.push_back(line); });
  auto smuggling = Letter("owner@example.org> NOTIFY=NEVER");
  EXPECT_EQ(smtp.SendMessage(smuggling.get()), 1);
  EXPECT_EQ(smtp.LastOutcome(), SendOutcome::Refused);
  auto refused = Letter("owner@example.org");
  EXPECT_EQ(smtp.SendMessage(refused.get()), 1);
  EXPECT_EQ(smtp.LastError(), "MAIL FROM refused: 550-no such / 550-sender here / 550 at all");
  const auto transcript = peer.Transcript();
  ASSERT_GE(transcript.size(), 2u);
  EXPECT_EQ(transcript[1], "MAIL FROM:<robot@example.org>");  // the refused message never connected
  for (const auto& line : log) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// --- Polling through passing faults -----------------------------------------------------------

struct PollReports {
  static void OnMail(void* context, CMailMessage* message) {
    if (message == nullptr) ++static_cast<PollReports*>(context)->failures;
  }
  std::atomic<int> failures{0};
};

TEST(HostilePop3Polling, FailedLoginsAreRetriedReportedOnceAndACleartextLoginIsLoggedOncePerAccount) {
  const std::string greeting = "+OK ready\r\n";
  const std::string capa = "+OK\r\nUSER\r\n.\r\n";  // no STLS
  std::vector<PeerStep> script;
  for (int i = 0; i < 3; ++i) {  // three sessions that end right after the greeting
    script.insert(script.end(), {Accept(), Send(greeting), CloseConnection()});
  }
  for (int i = 0; i < 2; ++i) {  // then two honest sessions with an empty mailbox
    script.insert(script.end(), {Accept(), Send(greeting), Line(), Send(capa), Line(), Send("+OK\r\n"), Line(),
                                 Send("+OK\r\n"), Line(), Send("+OK 0 0\r\n"), Line(), Send("+OK\r\n.\r\n"),
                                 Line(), Send("+OK bye\r\n"), CloseConnection()});
  }
  script.push_back(Hold());
  ScriptedPeer peer(script);
  std::vector<std::string> log;
  std::mutex logLock;
  PollReports reports;
  {
    CMailAccount account;
    account.m_popServer = "127.0.0.1";
    account.m_loginName = "robot";
    account.m_password = "pw";
    account.SetPorts(peer.Port(), FreeLoopbackPort());
    account.SetRetryDelayMs(5);
    account.SetPollIntervalMs(5);
    account.SetLog([&](const std::string& line) {
      std::lock_guard lock(logLock);
      log.push_back(line);
    });
    account.StartPolling(&PollReports::OnMail, &reports);
    ASSERT_TRUE(Eventually([&] {
      const auto transcript = peer.Transcript();
      return std::count(transcript.begin(), transcript.end(), "QUIT") == 2;
    }));
    account.StopPolling();
  }
  EXPECT_EQ(reports.failures.load(), 1);
  std::lock_guard lock(logLock);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.find("sends the password unencrypted") != std::string::npos;
                          }),
            1);
  for (const auto& line : log) EXPECT_EQ(line.find("PASS pw"), std::string::npos) << line;
}

}  // namespace
}  // namespace orvo::email
