// Email for the behaviours: the set-up messages, incoming mail matched against the behaviours'
// patterns, the Sending Email dialog, switching email off with mail still queued, and end to
// end against Dovecot (POP3) and aiosmtpd on loopback.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/camera/tests/camera_fixture.h"
#include "app/images/image_file.h"
#include "behaviors/email_behaviors.h"
#include "behaviors/launch_record_actions.h"
#include "behaviors/tests/trigger_engine_fixture.h"
#include "email/tests/mail_servers.h"

namespace orvo::behaviors::testing {
namespace {

using email::testing::DovecotServer;
using email::testing::Eventually;
using email::testing::MaildirSmtpServer;

// Lists the full paths in a folder, leaving out names that start with a dot, which covers "." and
// "..". A folder that cannot be opened gives an empty list. Sorting makes the result repeatable,
// since readdir promises no order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Adds the email part to the trigger engine's fixture. Tests fill in setup and the ports, call
// MakeEmail, then drive the email part directly or through the engine.
class EmailBehaviorTest : public TriggerEngineTest {
 protected:
  // Ends the email part while setup, the engine and the prompts it was given still exist. Members
  // of a derived fixture, such as the mail servers, are already gone by then.
  ~EmailBehaviorTest() override { mail.reset(); }

  // Makes the email part; `refusedHost` as its environment.
  void MakeEmail(const std::string& refusedHost = {}) {
    // The callbacks capture this fixture. The settings callback returns a copy of setup as it
    // stands at the time of the call, and the Sending Email dialog is replaced by a counter, so
    // that a test never waits for a user.
    mail = std::make_unique<CEmailBehaviors>(EmailEnvironment{
        .behaviors = set,
        .engine = engine,
        .prompts = prompts,
        .settings = [this] { return setup; },
        .runSendingDialog = [this](email::CMailManager&) { ++dialogsShown; },
        .refusedHost = refusedHost,
        .prepareAccount =
            [this](email::CMailAccount& account) {
              // The ports are read when an account is prepared, not when MakeEmail runs, so a test
              // may still change them in between. The short poll interval keeps the waiting for
              // new mail brief.
              account.SetPorts(popPort, smtpPort);
              account.SetPollIntervalMs(50);
            },
    });
    // Passes a plain pointer; the fixture keeps ownership.
    services.AttachEmail(mail.get());
  }

  // Builds a record triggered by incoming mail, with an action added so that it can be armed. An
  // empty part of the pattern matches any mail.
  static CBehavior OnMail(const std::string& sender, const std::string& subject, const std::string& body) {
    CBehavior record;
    record.ConditionReceive = 1;
    record.ReceiveSender = sender;
    record.ReceiveSubject = subject;
    record.ReceiveBody = body;
    return WithMove(record);
  }

  EmailSetup setup;
  int dialogsShown = 0;
  int popPort = 1;
  int smtpPort = 1;
  std::unique_ptr<CEmailBehaviors> mail;
};

// --- Set-up messages ---------------------------------------------------------------------------

struct StartCase {
  const char* name;
  bool outgoing, incoming;
  const char* smtpServer;
  const char* password;
  const char* refusedHost;
  bool controller;
  std::string shown;  // empty: no message box
  bool outgoingReady, incomingReady;
};

class StartEmailTest : public EmailBehaviorTest, public ::testing::WithParamInterface<StartCase> {};

// Starts email with the row's settings, checks the single message box and the readiness of each
// direction, then starts it again and stops it.
TEST_P(StartEmailTest, ProblemsAreCollectedIntoOneMessage) {
  const StartCase& c = GetParam();
  setup.smtpServer = c.smtpServer;
  setup.from = "robot@example.org";
  setup.popServer = "127.0.0.1";
  setup.loginName = "robot";
  setup.password = c.password;
  remote.controller = c.controller;  // a controller logged in to this robot
  MakeEmail(c.refusedHost);
  mail->StartEmail(c.outgoing, c.incoming);
  // A copy, so that its size can be compared with the count after the second start.
  const auto texts = prompts.Texts();
  if (c.shown.empty()) {
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(texts.empty()) << texts.front();
  } else {
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front(), c.shown);
  }
  // With a controller connected the problem goes to the log instead of a message box.
  if (c.controller) {
    EXPECT_TRUE(Logged("Your Email Settings are not complete for sending mail."));
  }
  EXPECT_EQ(mail->OutgoingReady(), c.outgoingReady);
  EXPECT_EQ(mail->IncomingReady(), c.incomingReady);
  mail->StartEmail(c.outgoing, c.incoming);  // already on: nothing again
  EXPECT_EQ(prompts.Texts().size(), texts.size());
  mail->StopEmail();
  EXPECT_FALSE(mail->OutgoingReady());
  // The password must not turn up in the log, whichever way the start went.
  EXPECT_EQ(Logged("s3cret"), false);
}

// The row "both" expects one box with the two texts separated by a blank line. A refused host
// whose name cannot be resolved refuses nothing, so sending becomes ready. The last argument turns
// the row's name into the test's name, which is why names hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartEmailTest,
    ::testing::Values(
        StartCase{"complete", true, true, "127.0.0.1", "s3cret", "", false, "", true, true},
        StartCase{"no_smtp_server", true, false, "", "s3cret", "", false, kSendingIncompleteText, false, false},
        StartCase{"no_password", false, true, "127.0.0.1", "", "", false, kReceivingIncompleteText, false, false},
        StartCase{"both", true, true, "", "", "", false,
                  std::string(kSendingIncompleteText) + "\n\n" + kReceivingIncompleteText, false, false},
        // The refused host is compared by address: its alias is refused too.
        StartCase{"refused_by_alias", true, false, "127.0.0.1", "s3cret", "localhost", false,
                  "You may not use the host 127.0.0.1 for sending email.", false, false},
        StartCase{"refused_host_unknown", true, false, "127.0.0.1", "s3cret", "no-such-host.invalid", false, "",
                  true, false},
        StartCase{"controller_connected", true, false, "", "s3cret", "", true, "", false, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// --- Incoming patterns -------------------------------------------------------------------------

std::unique_ptr<email::CMailMessage> Arrived(const std::string& text) {
  auto message = std::make_unique<email::CMailMessage>();
  message->Parse(text);
  return message;
}

// Matches each pattern against a plain message and a multipart one whose text is hidden by
// transfer encodings.
TEST(IncomingPattern, EachPartIsASubstringAndTheBodyIsLookedForInTheDecodedTextParts) {
  const auto plain = Arrived("From: Alice <alice@example.org>\r\nSubject: Door open\r\n\r\nThe kitchen door\r\n");
  // In the first part, "gar=" at a line end is a soft break that joins with "den" to "garden", and
  // "=3D" stands for "=". A search in the raw text would find neither.
  const auto encoded = Arrived(
      "From: bob@example.org\r\nSubject: report\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "the gar=\r\nden gate is open=3D true\r\n"
      "--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "c2VjcmV0IGdhcmFnZQ==\r\n"
      "--b1\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "YmFzZW1lbnQgbGlnaHQ=\r\n--b1--\r\n");
  struct Case {
    IncomingPattern pattern;
    bool plainMatches, encodedMatches;
  };
  // The parts of a pattern are joined by "and". The row with "alice" and "report" shows it: the
  // sender fits the plain message and the subject fits the encoded one, so neither message matches
  // as a whole.
  const Case cases[] = {
      {{"", "", ""}, true, true},
      {{"alice", "", ""}, true, false},
      {{"", "Door", ""}, true, false},
      {{"alice", "report", ""}, false, false},
      {{"", "", "kitchen"}, true, false},
      {{"", "", "garden gate is open= true"}, false, true},  // quoted-printable decoded
      {{"", "", "basement light"}, false, true},             // a base64 text part
      {{"", "", "secret garage"}, false, false},             // not a text part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesIncoming(*plain, c.pattern), c.plainMatches) << c.pattern.sender << c.pattern.body;
    EXPECT_EQ(MatchesIncoming(*encoded, c.pattern), c.encodedMatches) << c.pattern.sender << c.pattern.body;
  }
}

// Two messages are matched in one check. The first fits slot 2 by its sender, the second fits slot
// 6 by its subject, and of these two the higher slot runs.
TEST_F(EmailBehaviorTest, TheHighestMatchingArmedSlotRunsAndTheInboxIsEmptied) {
  setup.popServer = "127.0.0.1";
  setup.loginName = "robot";
  setup.password = "pw";
  set.Behavior(2) = OnMail("alice", "", "");
  set.Behavior(6) = OnMail("", "Door", "");
  set.Behavior(9) = OnMail("", "", "kitchen");
  set.Behavior(9).ActionMove = 0;  // no action: never armed, never matched while running
  set.Behavior(11) = OnMail("carol", "", "");
  // A subject that cannot be a header value fails validation instead of matching everything.
  set.Behavior(12) = OnMail("", std::string("Door\r\nX-Evil: 1"), "");
  MakeEmail();
  engine.OnRun();
  ASSERT_EQ(engine.RunState(), kRunRunning);
  // The line break in its subject pattern keeps slot 12 from being armed, and the log states the
  // reason.
  EXPECT_FALSE(engine.IsArmed(12));
  EXPECT_TRUE(Logged("Email sender and subject must each be one line of text"));
  ASSERT_NE(mail->Manager(), nullptr);
  const auto first = Arrived("From: alice@example.org\r\nSubject: hello\r\n\r\nin the kitchen\r\n");
  const auto second = Arrived("From: bob@example.org\r\nSubject: Door open\r\n\r\nx\r\n");
  // Hands the messages to the manager's receive callback directly, so no mail server is needed.
  // The unique pointers keep ownership.
  email::CMailManager::OnMailReceived(mail->Manager(), first.get());
  email::CMailManager::OnMailReceived(mail->Manager(), second.get());
  ASSERT_TRUE(mail->HasNewMail());
  mail->CheckIncomingEmail();
  // One run for two matching mails: slot 2 was matched as well but gives way to slot 6.
  EXPECT_EQ(motion.started, std::vector<int>{6});
  // The log counts behaviors from one, so slot 2 appears as Behavior 3 and slot 6 as Behavior 7.
  EXPECT_TRUE(Logged("Incoming Email from 'alice@example.org', subject 'hello', matched Behavior 3"));
  EXPECT_TRUE(Logged("Incoming Email from 'bob@example.org', subject 'Door open', matched Behavior 7"));
  // The first mail's body contains "kitchen", which would fit slot 9, but that slot was not armed.
  EXPECT_FALSE(Logged("matched Behavior 10"));
  // Mail is taken out of the inbox whether or not its behavior was the one that ran.
  EXPECT_FALSE(mail->HasNewMail());
  EXPECT_EQ(mail->Manager()->InboxCount(), 0);
  engine.OnStop();
}

// --- The Sending Email dialog --------------------------------------------------------------------

class ScriptedManager final : public email::CMailManager {
 public:
  explicit ScriptedManager(email::CMailbox* box) : CMailManager(box) {}
  int GetOutgoingCount() override { return count; }
  bool HasSendError() override { return error; }
  int count = 0;
  bool error = false;
};

// Walks the dialog through three messages, one message, an error and an empty queue, with a timer
// tick between the states.
TEST(SendingEmailDialog, ShowsTheCountOrTheErrorAndEndsWhenNothingIsLeft) {
  email::CMailbox box;
  ScriptedManager manager(&box);
  app::testing::RecordingControlHost view(SendingEmailDialogTable());
  CSendingEmailDlg dialog(view, view, manager);
  // Connected before OnInitDialog, so that timer ticks produced by AdvanceMs reach the dialog.
  view.SetTimerTarget([&](int id) { dialog.OnTimer(id); });
  manager.count = 3;
  dialog.OnInitDialog();
  EXPECT_EQ(view.GetText(kSendingEmailTextId),
            "3 email messages are being sent.\nPlease wait while they sent, or\nclick Cancel to discard them.");
  // The text is refreshed on the tick, and a count of one has its own wording.
  manager.count = 1;
  view.AdvanceMs(1000);
  EXPECT_EQ(view.GetText(kSendingEmailTextId), kOneMessageText);
  manager.error = true;
  view.AdvanceMs(1000);
  EXPECT_EQ(view.GetText(kSendingEmailTextId), kSendErrorsText);
  EXPECT_FALSE(view.EndResult().has_value());  // an error keeps the dialog open
  // The error is cleared along with the count, so the next tick finds nothing left and ends the
  // dialog with result 1.
  manager.error = false;
  manager.count = 0;
  view.AdvanceMs(1000);
  EXPECT_EQ(view.EndResult(), 1);
  dialog.OnDestroy();
  EXPECT_FALSE(view.IsTimerRunning(kSendingEmailTimer));
  manager.Stop();
}

// --- The queue's worker against the GUI thread ------------------------------------------------

TEST_F(EmailBehaviorTest, StopWhileTheWorkerAttachesAFileCancelsItAndDropsTheRest) {
  setup.smtpServer = "127.0.0.1";
  setup.from = "robot@example.org";
  // Has to be set before StartEmail, because the account takes its port from this member.
  smtpPort = email::testing::FreeLoopbackPort();  // nothing listens: mail stays in the outbox
  MakeEmail();
  const std::string big = folder.File("big.bin");
  // Eight MiB, so that reading the attachment takes long enough for StopEmail to arrive in the
  // middle of it.
  platform::testing::WriteFileText(big, std::string(8 << 20, 'b'));
  mail->StartEmail(true, false);
  // Where the stop hits the worker depends on timing, so it is tried several times. Each round
  // also shows that email can be started again after a cancelled one.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) mail->QueueEmail("owner@example.org", "big " + std::to_string(i), "x", big);
    EXPECT_TRUE(mail->SendQueued());
    EXPECT_TRUE(mail->OutgoingPending());
    mail->StopEmail();  // while the worker reads the file, most likely
    // Stopping leaves nothing behind, neither in the queue nor in the outbox, at whatever point
    // the worker was caught.
    EXPECT_FALSE(mail->OutgoingPending());
    EXPECT_EQ(mail->QueueAction()->QueuedCount(), 0);
    mail->StartEmail(true, false);
  }
  mail->StopEmail();
}

// A second message sent while the worker reads the first one's attachment (a photo mailed while
// the previous one is still being attached) leaves the first alone: both reach the outbox.
TEST_F(EmailBehaviorTest, SendingMoreWhileTheWorkerAttachesDropsNothing) {
  setup.smtpServer = "127.0.0.1";
  setup.from = "robot@example.org";
  smtpPort = email::testing::FreeLoopbackPort();  // nothing listens: mail stays in the outbox
  MakeEmail();
  const std::string big = folder.File("big.jpg");
  // Thirty-two MiB, four times the size used above: the second message must be queued before the
  // worker has finished with this one.
  platform::testing::WriteFileText(big, std::string(32 << 20, 'p'));
  mail->StartEmail(true, false);
  mail->QueueEmail("owner@example.org", "Photo from Orvo", "", big);
  ASSERT_TRUE(mail->SendQueued());
  // The worker has taken the message and is reading its attachment.
  ASSERT_TRUE(Eventually([&] { return mail->QueueAction()->QueuedCount() == 0; }, 60));
  // No longer queued and not yet in the outbox means that the worker still holds the message. If
  // this fails, the file was read too fast and the test would prove nothing.
  ASSERT_EQ(mail->Manager()->GetOutgoingCount(), 0);
  mail->QueueEmail("owner@example.org", "second", "x", "");
  EXPECT_TRUE(mail->SendQueued());
  // Both messages must get through. A second SendQueued that restarted the worker's job would lose
  // the first one, and the count would stop at 1.
  ASSERT_TRUE(Eventually([&] { return mail->Manager()->GetOutgoingCount() == 2; }));
  EXPECT_FALSE(Logged("was not sent"));
  mail->StopEmail();
}

// --- End to end on loopback -------------------------------------------------------------------

class EmailWithServers : public EmailBehaviorTest {
 protected:
  void SetUp() override {
    ::chmod(folder.Path().c_str(), 0755);
    ::mkdir(folder.File("pop").c_str(), 0755);
    dovecot = std::make_unique<DovecotServer>(folder.File("pop"), DovecotServer::Options{false, false}, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // servers.
    ASSERT_TRUE(dovecot->Start());
    ASSERT_TRUE(smtpd.Start(dovecot->Maildir(), folder.File("smtpd.log")));
    // Taken after both servers have started, and before an account asks for them.
    popPort = dovecot->Port();
    smtpPort = smtpd.Port();
    setup.smtpServer = "127.0.0.1";
    setup.from = "robot@example.org";
    setup.realName = "Kitchen Robot";
    setup.popServer = "127.0.0.1";
    setup.loginName = email::testing::kTestUser;
    setup.password = email::testing::kTestPassword;
    MakeEmail();
  }
  // Looks in both "new" and "cur", since a Maildir message moves from one to the other once a mail
  // server has seen it. Files still being written lie in "tmp" and are not counted.
  std::vector<std::string> Delivered() const {
    std::vector<std::string> files = FilesIn(dovecot->Maildir() + "/new");
    for (const auto& file : FilesIn(dovecot->Maildir() + "/cur")) files.push_back(file);
    return files;
  }

  std::unique_ptr<DovecotServer> dovecot;
  MaildirSmtpServer smtpd;
};

// Sends an image, another attachment and a text with non-ASCII characters, then checks the stored
// messages with a separate parser.
TEST_F(EmailWithServers, QueuedMailArrivesWithItsAttachmentsByteForByte) {
  const std::string photo = folder.File("front.JPG");
  const std::string data = folder.File("clip.jpeg");
  std::string bytes;
  // Binary data, with the cast keeping the low eight bits: i = 0 gives 0, i = 1 gives 7, and i =
  // 40 gives 281, which becomes 25. The shifted term keeps the pattern from simply repeating every
  // 256 bytes.
  for (int i = 0; i < 50000; ++i) bytes += static_cast<char>((i * 7) ^ (i >> 5));
  platform::testing::WriteFileText(photo, bytes);
  platform::testing::WriteFileText(data, bytes.substr(0, 1000));
  mail->StartEmail(true, false);
  ASSERT_TRUE(mail->OutgoingReady());
  // The literals are split because a hex escape takes in all hex digits that follow: "\xB0C" would
  // be read as one number, and the "c" of "che" would be swallowed likewise.
  const std::string subject = "Temperatur 21 \xC2\xB0" "C in der K\xC3\xBC" "che";
  // Longer than the 998 characters allowed in a line of a mail message, so it arrives whole only
  // if the body is encoded.
  const std::string longLine(1500, 'l');
  mail->QueueEmail("owner@example.org", "Photo", "Someone is at the door.", photo);
  mail->QueueEmail("owner@example.org", "Clip", "", data);
  mail->QueueEmail("owner@example.org", subject, "Gr\xC3\xBC\xC3\x9F" "e\n" + longLine, "");
  mail->QueueEmail("owner@example.org", "", "", "");  // nothing to send: dropped
  mail->QueueEmail("", "No recipient", "x", "");      // likewise
  EXPECT_TRUE(mail->SendQueued());
  // Waits for both sides: the files must be stored, and the sender must have finished with its
  // queue.
  ASSERT_TRUE(Eventually([&] { return Delivered().size() == 3 && !mail->OutgoingPending(); }));
  std::map<std::string, std::string> reports;  // by subject
  for (const auto& file : Delivered()) {
    const std::string report = email::testing::CheckMessageWithPython(file);
    // The 9 skips the line break, the word "subject" and the space, so at points to the start of
    // the subject, which runs to the end of that line.
    const auto at = report.find("\nsubject ") + 9;
    reports[report.substr(at, report.find('\n', at) - at)] = report;
  }
  // Returns the file's SHA-256 as 64 hex digits, the first field that sha256sum prints. Comparing
  // sums stands in for comparing the bytes.
  const auto sha = [&](const std::string& path) {
    const std::string out = path + ".sum";
    email::testing::RunCommand({"sha256sum", path}, out);
    return platform::testing::ReadFileText(out).substr(0, 64);
  };
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  for (const auto& [name, report] : reports) EXPECT_EQ(report.rfind("defects 0\n", 0), 0u) << report;
  EXPECT_NE(reports["Photo"].find("part image/jpeg front.JPG " + sha(photo)), std::string::npos) << reports["Photo"];
  EXPECT_NE(reports["Photo"].find("body Someone is at the door."), std::string::npos) << reports["Photo"];
  // The extension decides the type: ".JPG" above is sent as image/jpeg despite its capitals, while
  // ".jpeg" goes out as application/octet-stream.
  EXPECT_NE(reports["Clip"].find("part application/octet-stream clip.jpeg " + sha(data)), std::string::npos)
      << reports["Clip"];
  // Checked before the lookups below, because operator[] would add an empty report for a missing
  // subject.
  ASSERT_EQ(reports.count(subject), 1u);
  // The report writes a line break in the body as a backslash and an "n", hence the doubled
  // backslash.
  EXPECT_NE(reports[subject].find("body Gr\xC3\xBC\xC3\x9F" "e\\n" + longLine), std::string::npos);
  EXPECT_NE(reports[subject].find("charset utf-8\n"), std::string::npos);
  // Any of the three files would do, since they share the sender.
  const std::string text = platform::testing::ReadFileText(Delivered()[0]);
  EXPECT_NE(text.find("From: \"Kitchen Robot\" <robot@example.org>"), std::string::npos) << text.substr(0, 400);
  mail->StopEmail();
  EXPECT_EQ(dialogsShown, 0);
}

// Mail is queued but SendQueued is not called before the stop, so the messages never leave the
// queue.
TEST_F(EmailWithServers, StopWithMailQueuedDropsItAndALaterRunSendsNothing) {
  mail->StartEmail(true, false);
  mail->QueueEmail("owner@example.org", "one", "1", "");
  mail->QueueEmail("owner@example.org", "two", "2", "");
  mail->StopEmail();  // the worker never ran: both dropped, each logged
  EXPECT_TRUE(Logged("Email to 'owner@example.org', subject 'one' was not sent"));
  EXPECT_TRUE(Logged("Email to 'owner@example.org', subject 'two' was not sent"));
  EXPECT_FALSE(mail->SendQueued());  // nothing left to hand to the deleted manager
  mail->StartEmail(false, false);
  EXPECT_FALSE(mail->SendQueued());
  mail->StopEmail();
  EXPECT_TRUE(Delivered().empty());
}

// Mail that a tried behaviour could not send yet is kept: no Sending Email dialog at the end of
// the try, and it arrives once the server answers; the next try takes the same mail over.
TEST_F(EmailWithServers, MailATriedBehaviourLeftUnsentArrivesWhenTheServerAnswers) {
  // The email part already exists, but the account is prepared later and picks up this port.
  smtpPort = email::testing::FreeLoopbackPort();  // nothing listens yet
  CBehavior record;
  record.ActionSend = 1;
  record.SendTo = "owner@example.org";
  record.SendSubject = "kept";
  record.SendBody = "wait for the server";
  set.Behavior(0) = record;
  set.ShowInEditor(set.Behavior(0));
  // Performs one complete try. Its assertions leave just this lambda when they fail, not the test.
  const auto tryIt = [&] {
    engine.OnTryIt();
    ASSERT_EQ(engine.RunState(), kRunTrying);
    // The manager is there once the try has started; the short delay makes it retry quickly after
    // a refused connection.
    mail->Manager()->SetRetryDelayMs(20);
    // The action is done when the mail has been handed to the manager, not when it is delivered.
    // That lets the try end with the server still down.
    ASSERT_TRUE(Eventually([&] { return mail->QueueAction()->IsDone(); }));
    // This step notices the finished action and brings the engine back to stopped.
    set.SequencingStep();
    ASSERT_EQ(engine.RunState(), kRunStopped);
  };
  tryIt();
  EXPECT_EQ(dialogsShown, 0);
  EXPECT_TRUE(mail->OutgoingPending());
  tryIt();  // the same settings: the kept mail stays queued, the new one behind it
  EXPECT_EQ(mail->Manager()->GetOutgoingCount(), 2);

  // Listens on the very port the manager has been retrying and delivers to the same Maildir, so
  // both kept messages show up in Delivered.
  MaildirSmtpServer late;
  ASSERT_TRUE(late.Start(dovecot->Maildir(), folder.File("late.log"), nullptr, 0, smtpPort));
  ASSERT_TRUE(Eventually([&] { return Delivered().size() == 2 && !mail->OutgoingPending(); }, 60));
  EXPECT_EQ(dialogsShown, 0);
  EXPECT_FALSE(Logged("discarded"));
  engine.OnStop();  // nothing left: no dialog
  EXPECT_EQ(dialogsShown, 0);
}

TEST_F(EmailWithServers, AMailFromTheGivenSenderFiresItsBehaviour) {
  dovecot->AddMessage("From: someone@example.org\nSubject: old\n\nalready there\n", 1);
  set.Behavior(5) = OnMail("owner@example.org", "", "");
  engine.OnRun();
  ASSERT_TRUE(mail->IncomingReady());
  // Mail already on the server at the first download is stored, never handed over.
  ASSERT_TRUE(Eventually([&] { return mail->Account() != nullptr && mail->Account()->GetMessageCount() == 1; }));
  // Added only after the first download has been seen to finish. Added earlier, it could be stored
  // as old mail and would not fire anything.
  dovecot->AddMessage("From: owner@example.org\nSubject: come home\n\nplease\n", 2);
  ASSERT_TRUE(Eventually([&] { return mail->Manager()->InboxCount() == 1; }));
  // The test makes this call itself, once the mail is known to be in the inbox.
  mail->CheckIncomingEmail();
  EXPECT_EQ(motion.started, std::vector<int>{5});
  engine.OnStop();
  EXPECT_FALSE(Logged(email::testing::kTestPassword));
}

TEST_F(EmailWithServers, AReceiveProblemIsShownOnceAndNotWhileAControllerIsConnected) {
  setup.password = "not the password";
  mail->StartEmail(false, true);
  // Ready means that the settings are complete. The wrong password shows up later, when the server
  // refuses the login.
  ASSERT_TRUE(mail->IncomingReady());
  ASSERT_TRUE(Eventually([&] { return mail->Manager()->HasReceiveError(); }));
  // A report suppressed for this reason does not count as shown, so the same problem still appears
  // once the controller has gone.
  remote.controller = true;  // nobody is there to read a message box
  mail->ReportEmailReceiveError();
  EXPECT_TRUE(prompts.Texts().empty());
  remote.controller = false;
  mail->ReportEmailReceiveError();
  // The second call must add nothing: the list below holds the text once.
  mail->ReportEmailReceiveError();
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kReceiveProblemText});
  mail->StopEmail();  // already reported: not again
  EXPECT_EQ(prompts.Texts().size(), 1u);
  EXPECT_FALSE(Logged("not the password"));
}

// A photo taken for a behaviour arrives by mail, the file attached byte for byte; without
// outgoing email it is saved and not mailed.
TEST_F(EmailWithServers, APhotoIsMailedWithTheFileAttached) {
  // Set before the camera fixture is made, so that its cameras come from this description instead
  // of real hardware.
  app::testing::ScopedEnv camera{"ORVO_SYNTHETIC_CAMERA", "sizes=320x240;pattern=square;motion=0;format=bgr24;fps=30"};
  app::testing::CameraFixture fixture{app::testing::SyntheticCameras};
  fixture.m_page.Set(0).resolutionPreset = CVideoCapture::CR_320X240;
  app::CCameraVision cameras{fixture.Environment()};
  CLaunchRecordActions actions(LaunchRecordEnvironment{
      {fixture.m_dispatcher, &cameras, folder.Path() + "/",
       [this](int slot) { return &set.Behavior(slot); }, [] { return true; }, nullptr,
       RecordMailThrough([this] { return mail.get(); })},
      nullptr});
  // A reference into the set: the actions look the record up by slot and so see what is filled in
  // here.
  CBehavior& record = set.Behavior(3);
  record.ActionRecord = 1;
  record.RecordType = RECORD_PHOTO;
  record.RecordSaveToFile = 1;
  record.RecordFileName = "door";
  record.PhotoFormat = app::kImageJpeg;
  // The sequence number is added to the file name and moves on after each photo: "door" becomes
  // door1.jpg, then door2.jpg.
  record.PhotoAutoSequence = 1;
  record.PhotoSequence = 1;
  record.RecordSendEmail = 1;
  record.RecordEmailAddress = "owner@example.org";
  cameras.OpenVisionCamera(false);
  ASSERT_TRUE(cameras.VisionThreadRunning());

  // Takes one photo and returns the action's result: 0 when it was only saved, 1 when it was also
  // handed over for mailing. Messages are pumped because the action is finished through this
  // thread's dispatcher.
  const auto takePhoto = [&] {
    EXPECT_TRUE(actions.TakePhoto(3));
    fixture.m_dispatcher.PumpMessages();
    EXPECT_TRUE(actions.Photo().Action().IsDone());
    return actions.Photo().Action().GetResult();
  };
  // Email off: saved, not mailed.
  EXPECT_EQ(takePhoto(), 0);
  EXPECT_TRUE(Logged("Cannot send photo, outgoing email is not fully configured"));
  const std::string first = folder.File("door1.jpg");
  // The photo taken with email off used up number 1, so the mailed one below must be door2.jpg.
  EXPECT_EQ(actions.Photo().LastPath(), first);

  mail->StartEmail(true, false);
  ASSERT_TRUE(mail->OutgoingReady());
  EXPECT_EQ(takePhoto(), 1);
  const std::string second = folder.File("door2.jpg");
  ASSERT_EQ(actions.Photo().LastPath(), second);
  EXPECT_TRUE(Logged("Sending photo to owner@example.org"));
  // Exactly one mail arrives: the first photo is not sent afterwards when email is switched on.
  ASSERT_TRUE(Eventually([&] { return Delivered().size() == 1 && !mail->OutgoingPending(); }));
  const std::string report = email::testing::CheckMessageWithPython(Delivered().front());
  const std::string sum = folder.File("door2.sum");
  email::testing::RunCommand({"sha256sum", second}, sum);
  // The sum is taken from the saved file, so a match shows that the attachment equals what is on
  // disk.
  const std::string sha = platform::testing::ReadFileText(sum).substr(0, 64);
  EXPECT_EQ(report.rfind("defects 0\n", 0), 0u) << report;
  EXPECT_NE(report.find("part image/jpeg door2.jpg " + sha), std::string::npos) << report;
  EXPECT_NE(report.find("subject Photo from Orvo\n"), std::string::npos) << report;
  const std::string text = platform::testing::ReadFileText(Delivered().front());
  EXPECT_NE(text.find("To: owner@example.org"), std::string::npos) << text.substr(0, 400);
  mail->StopEmail();
  // Stopping email must leave the camera alone; its thread runs on until the cameras are closed.
  EXPECT_TRUE(cameras.VisionThreadRunning());
  cameras.CloseCameras();
}

}  // namespace
}  // namespace orvo::behaviors::testing
