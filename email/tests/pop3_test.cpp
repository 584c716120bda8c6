// The POP3 client: exact transcripts against a scripted server (the APOP example of RFC 1939,
// replies that only look positive, huge counts, dot-stuffing) and logins against Dovecot.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "email/pop3_session.h"
#include "email/tests/mail_servers.h"
#include "email/tests/scripted_peer.h"
#include "platform/tests/temp_dir.h"

namespace orvo::email {
namespace {

using namespace testing;
using Lines = std::vector<std::string>;

// Checks the POP3 client from both ends: what its calls return, and what the server saw. A
// scripted test lists the whole exchange first, and the peer plays it strictly in order, so each
// command the client sends needs a Line step and each answer a Send in the right place. The peer
// records a command before it sends the answer, so a command whose answer was read is already in
// the transcript. The Dovecot tests share two servers that live for the whole suite, so mail
// stored by one test stays until it is deleted.
const std::string kNoCapa = "-ERR no capabilities\r\n";

// The peer's port is bound before its constructor returns, so a session can connect as soon as it
// is aimed.
void Aim(CPop3Session& pop, const ScriptedPeer& peer, const std::string& user,
         const std::string& password) {
  pop.SetHost("127.0.0.1");
  pop.SetPort(peer.Port());
  pop.SetLogin(user, password);
}

TEST(Pop3Session, ApopSendsTheDigestOfTheRfc1939Example) {
  // The reply order is greeting, CAPA, APOP, QUIT. The digest expected below is the MD5 of the
  // timestamp, angle brackets included, followed directly by the password tanstaaf.
  ScriptedPeer peer({Accept(), Send("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n"),
                     Line(), Send(kNoCapa), Line(), Send("+OK maildrop has 1 message\r\n"),
                     Line(), Send("+OK bye\r\n"), Hold()});
  CPop3Session pop;
  Aim(pop, peer, "mrose", "tanstaaf");
  ASSERT_EQ(pop.Connect(), 0) << pop.LastError();
  pop.Quit();
  EXPECT_EQ(peer.Transcript(),
            (Lines{"CAPA", "APOP mrose c4c9334bac560ecc979e58001b3e22fb", "QUIT"}));
}

TEST(Pop3Session, AGreetingWithoutTimestampForgetsTheLastOneAndRefusedApopFallsBack) {
  // Two connections in one script. The first offers a timestamp and refuses APOP, so the client
  // goes on with USER and PASS on the same connection. The second greets without a timestamp, and
  // must go from CAPA straight to USER; a timestamp kept from the first would show up as an APOP
  // line.
  ScriptedPeer peer({Accept(), Send("+OK ready <1.2@host>\r\n"), Line(), Send(kNoCapa), Line(),
                     Send("-ERR [AUTH] no APOP for you\r\n"), Line(), Send("+OK\r\n"), Line(),
                     Send("+OK in\r\n"), Line(), Send("+OK\r\n"),
                     Accept(), Send("+OK ready\r\n"), Line(), Send(kNoCapa), Line(), Send("+OK\r\n"),
                     Line(), Send("+OK in\r\n"), Hold()});
  CPop3Session pop;
  Aim(pop, peer, "robot", "pw");
  ASSERT_EQ(pop.Connect(), 0) << pop.LastError();
  pop.Quit();
  ASSERT_EQ(pop.Connect(), 0) << pop.LastError();
  EXPECT_EQ(pop.Timestamp(), "");
  Lines transcript = peer.Transcript();
  ASSERT_GE(transcript.size(), 2u);
  // Keeps "APOP robot ", which is 5 + 6 = 11 characters, and drops the digest. The size check
  // above guards the access to index 1.
  transcript[1] = transcript[1].substr(0, 11);
  EXPECT_EQ(transcript, (Lines{"CAPA", "APOP robot ", "USER robot", "PASS pw", "QUIT", "CAPA",
                               "USER robot", "PASS pw"}));
}

TEST(Pop3Session, OnlyARepliesStartingWithOkCountAsPositive) {
  // The refusal of PASS carries +OK in its text, so a client that searched the whole reply for it
  // would take the login as successful.
  ScriptedPeer peer({Accept(), Send("+OK ready\r\n"), Line(), Send(kNoCapa), Line(),
                     Send("+OK\r\n"), Line(), Send("-ERR wrong password +OK\r\n"), Line(),
                     Send("+OK\r\n"), Hold()});
  CPop3Session pop;
  Aim(pop, peer, "robot", "wrong");
  EXPECT_EQ(pop.Connect(), 1);
  // The server's full reply line has to survive into the error text, so that a user can see why
  // the login failed.
  EXPECT_NE(pop.LastError().find("-ERR wrong password +OK"), std::string::npos)
      << pop.LastError();
  EXPECT_FALSE(pop.Socket().IsConnected());
  EXPECT_EQ(CPop3Session::IsNegative("+OK"), 0);
  EXPECT_EQ(CPop3Session::IsNegative("-ERR +OK"), 1);
}

TEST(Pop3Session, LoginTextsWithLineBreaksAreRefusedBeforeConnecting) {
  CPop3Session pop;
  pop.SetHost("127.0.0.1");
  // Nothing listens on this port, so an attempt to connect would fail with another message. The
  // exact text expected below therefore shows that the login was checked first.
  pop.SetPort(FreeLoopbackPort());
  // Sent as it stands, this name would put a line of its own, DELE 1, into the command stream.
  pop.SetLogin("robot\r\nDELE 1", "pw");
  EXPECT_EQ(pop.Connect(), 1);
  EXPECT_EQ(pop.LastError(), "the login name or password holds a line break");
}

// A logged-in session on a scripted server, then `steps`.
std::vector<PeerStep> LoggedIn(std::vector<PeerStep> steps) {
  // The login takes three commands, CAPA, USER and PASS. Tests that look only at their own
  // commands skip that many transcript entries.
  std::vector<PeerStep> script = {Accept(), Send("+OK ready\r\n"), Line(), Send(kNoCapa),
                                  Line(), Send("+OK\r\n"), Line(), Send("+OK\r\n")};
  script.insert(script.end(), steps.begin(), steps.end());
  // Without a last Hold the peer's thread would finish after the final reply and close the
  // connection while the client may still be using it.
  script.push_back(Hold());
  return script;
}

TEST(Pop3Session, AHugeStatCountIsBoundedByTheListing) {
  // STAT claims 4000000000 messages, more than a signed 32-bit count can hold, but the listing
  // names two. The count has to come out as 2.
  ScriptedPeer peer(LoggedIn({Line(), Send("+OK 4000000000 99999999999\r\n"), Line(),
                              Send("+OK\r\n1 aaa\r\n2 bbb.\r\n.\r\n")}));
  CPop3Session pop;
  Aim(pop, peer, "robot", "pw");
  ASSERT_EQ(pop.Connect(), 0);
  EXPECT_EQ(pop.GetMessageCount(), 2);
  // Indexes start at 0, so 1 is the second listed message. Its UID ends in a dot, which must not
  // be mistaken for the line with a single dot that ends the listing.
  EXPECT_STREQ(pop.GetUid(1), "bbb.");
  EXPECT_EQ(pop.GetUid(2), nullptr);
}

TEST(Pop3Session, StatAndUidlAreReadOncePerSessionAndMalformedListingsFail) {
  // The first count sends STAT and UIDL, the second sends only STAT because a listing is already
  // there, and the explicit Uidl call sends UIDL again. That last listing holds a line without a
  // message number.
  ScriptedPeer peer(LoggedIn({Line(), Send("+OK 2 320\r\n"), Line(),
                              Send("+OK\r\n1 a\r\n2 b\r\n.\r\n"), Line(), Send("+OK 2 320\r\n"),
                              Line(), Send("+OK\r\nnot a listing\r\n.\r\n")}));
  CPop3Session pop;
  Aim(pop, peer, "robot", "pw");
  ASSERT_EQ(pop.Connect(), 0);
  long long count = 0, size = 0;
  EXPECT_EQ(pop.GetMessageCount(), 2);
  EXPECT_EQ(pop.GetMessageCount(), 2);  // STAT again, no UIDL
  EXPECT_EQ(pop.Uidl(), 1);
  EXPECT_NE(pop.LastError().find("malformed UIDL line"), std::string::npos);
  EXPECT_STREQ(pop.GetUid(0), "a");  // the listing is kept
  (void)count;
  (void)size;
  // The three login commands are skipped; what remains is the order of STAT and UIDL.
  const Lines transcript = peer.Transcript();
  EXPECT_EQ(Lines(transcript.begin() + 3, transcript.end()),
            (Lines{"STAT", "UIDL", "STAT", "UIDL"}));
}

TEST(Pop3Session, RetrieveUsesTheServersNumberAndUndoesDotStuffing) {
  // The listing numbers its messages 1 and 7, so index 1 and server number 7 differ. A client that
  // sent index + 1 would ask for message 2.
  ScriptedPeer peer(LoggedIn(
      {Line(), Send("+OK 2 100\r\n"), Line(), Send("+OK\r\n1 first\r\n7 second\r\n.\r\n"), Line(),
       Send("+OK\r\nFrom: a@b\r\nSubject: s\r\n\r\n..dot line\r\n.\r\n"), Line(),
       Send("+OK\r\nFrom: c@d\r\nSubject: only headers\r\n.\r\n")}));
  CPop3Session pop;
  Aim(pop, peer, "robot", "pw");
  ASSERT_EQ(pop.Connect(), 0);
  ASSERT_EQ(pop.GetMessageCount(), 2);
  CMailMessage whole;
  ASSERT_EQ(pop.Retrieve(1, &whole, false), 0) << pop.LastError();
  // The server's text has no UID header; the value comes from the listing's entry for this
  // message.
  EXPECT_EQ(whole.GetHeader("UID"), "second");
  ASSERT_EQ(whole.GetPartCount(), 1);
  // A leading dot is doubled on the wire, so "..dot line" must come back as ".dot line", and the
  // closing dot line must not be part of the body.
  EXPECT_EQ(whole.GetPart(0)->GetBody(), ".dot line\r\n");
  CMailMessage headers;
  ASSERT_EQ(pop.Retrieve(0, &headers, true), 0);
  EXPECT_EQ(headers.GetHeader("Subject"), "only headers");
  EXPECT_EQ(pop.Retrieve(2, &headers, true), 1);  // no such listed message: nothing sent
  const Lines transcript = peer.Transcript();
  // Index 1 became RETR 7 and index 0 became TOP 1 0, a request for the headers and no body lines.
  // The failed Retrieve(2) left no line after them.
  EXPECT_EQ(Lines(transcript.end() - 2, transcript.end()), (Lines{"RETR 7", "TOP 1 0"}));
}

TEST(Pop3Session, AnEndlessMessageIsCutAtTheMessageLimit) {
  // The flood never contains a line with a single dot, so the message has no end and only the
  // client's limit can stop the reading.
  ScriptedPeer peer(LoggedIn({Line(), Send("+OK 1 100\r\n"), Line(), Send("+OK\r\n1 a\r\n.\r\n"),
                              Line(), Send("+OK\r\n"), Flood("line of an endless message\r\n")}));
  CPop3Session pop;
  Aim(pop, peer, "robot", "pw");
  // 1 << 20 is 1048576, small enough to be reached quickly over loopback.
  pop.SetMessageLimit(1 << 20);
  ASSERT_EQ(pop.Connect(), 0);
  ASSERT_EQ(pop.GetMessageCount(), 1);
  CMailMessage message;
  EXPECT_EQ(pop.Retrieve(0, &message, false), 1);
  EXPECT_NE(pop.LastError().find("too large"), std::string::npos) << pop.LastError();
  pop.Socket().Close();
}

// A reply nobody asked for (here STAT answered twice) puts every later reply one behind: the
// session ends before the next command, with QUIT and nothing marked for deletion.
TEST(Pop3Session, AReplyNotAskedForEndsTheSessionBeforeTheNextCommand) {
  // Both STAT replies travel in one send, so the second is waiting when the client turns to UIDL.
  // The final Line step reads the QUIT, which gets no answer.
  ScriptedPeer peer(LoggedIn({Line(), Send("+OK 2 100\r\n+OK 2 100\r\n"), Line()}));
  CPop3Session pop;
  Aim(pop, peer, "robot", "pw");
  ASSERT_EQ(pop.Connect(), 0);
  EXPECT_EQ(pop.GetMessageCount(), 0);
  EXPECT_TRUE(pop.SessionFailed());
  EXPECT_FALSE(pop.Socket().IsConnected());
  // The error names UIDL, the command that was about to go out, although the transcript below
  // shows that it was not sent.
  EXPECT_EQ(pop.LastError(), "UIDL: the server sent a reply that was not asked for (session ended)");
  EXPECT_EQ(pop.Dele(0, true), 1);  // nothing listed: nothing to mark
  // No reply confirms the QUIT, so the test waits for the script to end. Hold returns once the
  // client has closed, and by then the line is recorded.
  peer.Join();
  const Lines transcript = peer.Transcript();
  EXPECT_EQ(Lines(transcript.begin() + 3, transcript.end()), (Lines{"STAT", "QUIT"}));
}

// --- Dovecot ---------------------------------------------------------------------------------

class Pop3AgainstDovecot : public ::testing::Test {
 protected:
  // The servers start once for all tests of the suite. The certificate is made before the server
  // that takes it, and each server gets a directory of its own.
  static void SetUpTestSuite() {
    s_dir = new platform::testing::TempDir();
    ::chmod(s_dir->Path().c_str(), 0755);  // the servers' own users read below it
    s_certificate = new TestCertificate();
    ASSERT_TRUE(s_certificate->Make(s_dir->Path()));
    ::mkdir((s_dir->Path() + "/apop").c_str(), 0755);
    ::mkdir((s_dir->Path() + "/plain").c_str(), 0755);
    s_apopTls = new DovecotServer(s_dir->Path() + "/apop", {true, true}, s_certificate);
    s_plain = new DovecotServer(s_dir->Path() + "/plain", {false, false}, nullptr);
    ASSERT_TRUE(s_apopTls->Start());
    ASSERT_TRUE(s_plain->Start());
  }
  static void TearDownTestSuite() {
    // The servers go before the certificate and the directory, since they were started with paths
    // below it.
    delete s_apopTls;
    delete s_plain;
    delete s_certificate;
    delete s_dir;
  }
  // Returns the session's address so that a test can set up and connect in one expression. Without
  // `trusting` no trust file is set, and the test's own certificate cannot be verified.
  static CPop3Session* Session(CPop3Session& pop, DovecotServer& server, bool trusting,
                               const std::string& password = kTestPassword) {
    pop.SetHost("127.0.0.1");
    pop.SetPort(server.Port());
    pop.SetLogin(kTestUser, password);
    if (trusting) pop.SetTrustFile(s_certificate->certPath);
    return &pop;
  }
  // These stay null until SetUpTestSuite reaches them. If it stops early, deleting the null ones
  // does nothing.
  static inline platform::testing::TempDir* s_dir = nullptr;
  static inline TestCertificate* s_certificate = nullptr;
  static inline DovecotServer* s_apopTls = nullptr;
  static inline DovecotServer* s_plain = nullptr;
};

TEST_F(Pop3AgainstDovecot, ApopOverStlsWithTheTrustedCertificate) {
  CPop3Session pop;
  ASSERT_EQ(Session(pop, *s_apopTls, true)->Connect(), 0) << pop.LastError();
  EXPECT_TRUE(pop.Socket().IsTls());
  EXPECT_FALSE(pop.Timestamp().empty());
  pop.Quit();
  // The server's log proves that APOP was used; a successful Connect alone could also come from
  // the fallback to USER and PASS.
  EXPECT_NE(s_apopTls->Log().find("method=APOP"), std::string::npos) << s_apopTls->Log();
}

TEST_F(Pop3AgainstDovecot, AnUntrustedCertificateEndsTheSessionBeforeLogin) {
  CPop3Session pop;
  EXPECT_EQ(Session(pop, *s_apopTls, false)->Connect(), 1);
  // The error has to mention the certificate, which tells this failure from a refused login or a
  // lost connection.
  EXPECT_NE(pop.LastError().find("certificate"), std::string::npos) << pop.LastError();
  EXPECT_FALSE(pop.Socket().IsConnected());
}

TEST_F(Pop3AgainstDovecot, UserAndPassInPlainTextWhenTheServerOffersNeitherApopNorTls) {
  CPop3Session pop;
  ASSERT_EQ(Session(pop, *s_plain, false)->Connect(), 0) << pop.LastError();
  EXPECT_FALSE(pop.Socket().IsTls());
  EXPECT_EQ(pop.Timestamp(), "");
  pop.Quit();
}

TEST_F(Pop3AgainstDovecot, AWrongPasswordFailsWithTheServersReason) {
  // Both ways to log in, APOP over TLS and USER with PASS in plain text, must report a refusal
  // alike.
  for (DovecotServer* server : {s_apopTls, s_plain}) {
    CPop3Session pop;
    EXPECT_EQ(Session(pop, *server, true, "wrong")->Connect(), 1);
    EXPECT_NE(pop.LastError().find("login as robot failed"), std::string::npos)
        << pop.LastError();
    // The password tried is the word "wrong" itself, so this checks that the error text does not
    // give the password away.
    EXPECT_EQ(pop.LastError().find("wrong"), std::string::npos);
    EXPECT_FALSE(pop.Socket().IsConnected());
  }
}

TEST_F(Pop3AgainstDovecot, ListsFetchesAndDeletesStoredMessages) {
  // The body line ".first" makes Dovecot double the dot when sending, and the stored bare line
  // feeds arrive as CR LF. The body expected below shows both.
  s_plain->AddMessage("From: a@example.org\nSubject: one\n\n.first\nbody\n", 1);
  s_plain->AddMessage("From: b@example.org\nSubject: two\n\nbody\n", 2);
  CPop3Session pop;
  ASSERT_EQ(Session(pop, *s_plain, false)->Connect(), 0) << pop.LastError();
  ASSERT_EQ(pop.GetMessageCount(), 2);
  CMailMessage first;
  ASSERT_EQ(pop.Retrieve(0, &first, false), 0) << pop.LastError();
  EXPECT_EQ(first.GetHeader("Subject"), "one");
  EXPECT_EQ(first.GetHeader("UID"), pop.GetUid(0));
  ASSERT_EQ(first.GetPartCount(), 1);
  EXPECT_EQ(first.GetPart(0)->GetBody(), ".first\r\nbody\r\n");
  EXPECT_EQ(pop.DeleteAll(), 0);
  // A POP3 server removes marked messages only when the session ends with QUIT, so the mailbox is
  // counted after this call.
  pop.Quit();
  EXPECT_EQ(s_plain->MessageCount(), 0);
}

}  // namespace
}  // namespace orvo::email
