#pragma once
// The real mail servers of the email tests, each started on a free loopback port inside a
// test's temporary folder and stopped with it: Dovecot (POP3, optionally APOP and STLS),
// an aiosmtpd server delivering into Dovecot's Maildir, and Postfix's smtp-sink for faults.

#include <string>
#include <vector>

#include "email/tests/server_process.h"

namespace orvo::email::testing {

inline constexpr const char* kTestUser = "robot";
inline constexpr const char* kTestPassword = "s3cret pass";

// A self-signed certificate for 127.0.0.1 and localhost in `folder` (cert.pem, key.pem).
struct TestCertificate {
  bool Make(const std::string& folder);
  std::string certPath;
  std::string keyPath;
};

// `folder` and the folders above it must be open to other users: Dovecot's helpers run as
// its own users.
class DovecotServer {
 public:
  struct Options {
    bool apop = true;  // offer APOP (a timestamp in the greeting)
    bool tls = false;  // offer STLS with `certificate`
  };
  DovecotServer(const std::string& folder, Options options, const TestCertificate* certificate);
  bool Start();
  void Stop() { m_process.Stop(); }
  int Port() const { return m_port; }
  const std::string& Maildir() const { return m_maildir; }
  // Puts one message (CR LF or LF lines) into the Maildir, as a delivery would.
  void AddMessage(const std::string& text, int index);
  // The number of messages in the Maildir.
  int MessageCount() const;
  std::string Log() const;

 private:
  std::string m_folder;
  std::string m_maildir;
  Options m_options;
  const TestCertificate* m_certificate;
  int m_port = -1;
  ChildProcess m_process;
};

// aiosmtpd storing into `maildir`; STARTTLS offered when `certificate` is given.
class MaildirSmtpServer {
 public:
  // On `port` (0: a free one).
  bool Start(const std::string& maildir, const std::string& logPath,
             const TestCertificate* certificate = nullptr, long sizeLimit = 0, int port = 0);
  int Port() const { return m_port; }

 private:
  int m_port = -1;
  ChildProcess m_process;
};

// Postfix's smtp-sink with extra options (-e no ESMTP, -r RCPT soft reject, -f DATA hard
// reject, -q . drop after the dot, -w delay before the DATA reply, -d dump template, ...).
class SmtpSinkServer {
 public:
  bool Start(const std::vector<std::string>& options, const std::string& logPath);
  int Port() const { return m_port; }

 private:
  int m_port = -1;
  ChildProcess m_process;
};

// hostile_mail_server.py running one scenario (see the script); its report is read back.
class HostileMailServer {
 public:
  // `certificate`: for STLS (scenario reset-after-stls).
  bool Start(const std::string& scenario, const std::string& folder,
             const TestCertificate* certificate = nullptr);
  int Port() const { return m_port; }
  // The report's lines so far.
  std::vector<std::string> Report() const;
  // Lets a withheld SMTP reply go.
  void Go() const;

 private:
  int m_port = -1;
  std::string m_report;
  ChildProcess m_process;
};

// Runs check_message.py (Python's email package, policy.default) on a message file; its report.
std::string CheckMessageWithPython(const std::string& path);

// The user that file-owning servers run mail as (nobody when the tests run as root).
bool RunningAsRoot();

}  // namespace orvo::email::testing
