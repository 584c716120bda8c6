/*
 * Runs external mail servers as child processes for the email tests. Each server's Start picks a
 * loopback port, prepares the files the server needs, builds its argument list, launches it and
 * then waits for the port, so a test may connect as soon as Start returns true. After that, tests
 * and servers also exchange data through files: messages in a Maildir, logs, and a report that is
 * read again on each request. Certificates must be made before the servers that use them start,
 * because only their paths are passed on.
 */
#include "email/tests/mail_servers.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace orvo::email::testing {
namespace {

constexpr const char* kPython = "/usr/bin/python3";  // the system's, where python3-aiosmtpd lives
constexpr uid_t kNobody = 65534;

std::string ServersDir() { return ORVO_EMAIL_TEST_SERVERS; }

// The temporary stream is flushed and closed at the end of the statement, so a process started
// afterwards reads the complete file. Existing content is replaced.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that does not exist yet reads as an empty string, so logs and reports can be asked for at
// any time.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int CountFiles(const std::string& folder) {
  int count = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      // Skips "." and ".." along with hidden files. A folder that cannot be opened counts as 0.
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// Falls back to the number in decimal when the user database has no entry for the id, as can
// happen in containers.
std::string UserName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

// Both paths are set before openssl runs. The key has no passphrase (-nodes), so a server can load
// it without a prompt, and the subjectAltName lets a client that checks the host name accept a
// connection to 127.0.0.1.
bool TestCertificate::Make(const std::string& folder) {
  certPath = folder + "/cert.pem";
  keyPath = folder + "/key.pem";
  return RunCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                     "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyPath, "-out",
                     certPath, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                     "subjectAltName=IP:127.0.0.1,DNS:localhost"}) == 0;
}

// Only the pointer to the certificate is kept, so the certificate must still exist when Start
// reads its paths.
DovecotServer::DovecotServer(const std::string& folder, Options options,
                             const TestCertificate* certificate)
    : m_folder(folder), m_maildir(folder + "/Maildir"), m_options(options),
      m_certificate(certificate) {}

bool DovecotServer::Start() {
  m_port = FreeLoopbackPort();
  // The empty suffix comes first because it makes the Maildir itself, the parent of the other
  // three. Results are ignored, so folders that already exist do no harm.
  for (const char* sub : {"", "/new", "/cur", "/tmp"}) ::mkdir((m_maildir + sub).c_str(), 0755);
  ::mkdir((m_folder + "/home").c_str(), 0755);
  // Login processes must not run as root; the mail user must not be root either.
  const bool root = RunningAsRoot();
  // Without root the server cannot switch users, so mail is then handled as the user who runs the
  // tests.
  const uid_t mailUid = root ? kNobody : ::getuid();
  const gid_t mailGid = root ? kNobody : ::getgid();
  if (root) {
    ::chmod(m_folder.c_str(), 0755);
    // The empty entry is m_folder itself. Dovecot moves and deletes messages as the mail user, who
    // therefore has to own these folders; if one cannot be handed over, Start fails before
    // anything is launched.
    for (const char* sub : {"", "/Maildir/new", "/Maildir/cur", "/Maildir/tmp", "/Maildir", "/home"}) {
      if (::chown((m_folder + sub).c_str(), mailUid, mailGid) != 0) return false;
    }
  }
  const std::string self = UserName(::getuid());
  // The password is stored in plain text because APOP hashes it together with the greeting's
  // timestamp, which the server can only repeat if it knows the password itself.
  WriteText(m_folder + "/users", std::string(kTestUser) + ":{PLAIN}" + kTestPassword + "\n");
  std::ostringstream conf;
  // The run, state and log paths all lie below m_folder. Port 0 switches a listener off, so only
  // pop3 on m_port is opened. The chroot settings are emptied because chroot needs root, and the
  // same text must also work for an ordinary user.
  conf << "base_dir = " << m_folder << "/run\n"
       << "state_dir = " << m_folder << "/state\n"
       << "log_path = " << m_folder << "/dovecot.log\n"
       << "protocols = pop3\nlisten = 127.0.0.1\n"
       << "disable_plaintext_auth = no\nauth_failure_delay = 0\n"
       << "auth_mechanisms = plain" << (m_options.apop ? " apop" : "") << "\n"
       << "default_internal_user = " << (root ? "dovecot" : self) << "\n"
       << "default_internal_group = " << (root ? "dovecot" : self) << "\n"
       << "default_login_user = " << (root ? "dovenull" : self) << "\n"
       << "first_valid_uid = 1\nfirst_valid_gid = 1\n"
       << "mail_location = maildir:" << m_maildir << "\n"
       << "pop3_uidl_format = %08Xu%08Xv\n"
       << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << m_folder
       << "/users\n}\n"
       << "userdb {\n  driver = static\n  args = uid=" << mailUid << " gid=" << mailGid
       << " home=" << m_folder << "/home\n}\n"
       << "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    address = 127.0.0.1\n"
       << "    port = " << m_port << "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n"
       << "service imap-login {\n  chroot =\n  inet_listener imap {\n    port = 0\n  }\n"
       << "  inet_listener imaps {\n    port = 0\n  }\n}\n"
       // no growing delay after the tests' failed logins (anvil's auth penalty)
       << "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n"
       << "  }\n}\n";
  // Asking for TLS without a certificate gives a server without STLS. The "<" tells Dovecot to
  // read the value from the named file.
  if (m_options.tls && m_certificate != nullptr) {
    conf << "ssl = yes\nssl_cert = <" << m_certificate->certPath << "\nssl_key = <"
         << m_certificate->keyPath << "\n";
  } else {
    conf << "ssl = no\n";
  }
  WriteText(m_folder + "/dovecot.conf", conf.str());
  // -F keeps Dovecot in the foreground. Otherwise it would detach, and m_process would hold a
  // process that has already ended instead of the server.
  if (!m_process.Start({"dovecot", "-F", "-c", m_folder + "/dovecot.conf"},
                       m_folder + "/dovecot.out")) {
    return false;
  }
  return WaitUntilListening(m_port, 20);
}

// The index makes the file name, for example 3 gives "100003.M3P1.test", so each message needs its
// own index: a repeated one replaces a file of that name still in new.
void DovecotServer::AddMessage(const std::string& text, int index) {
  const std::string name = "10000" + std::to_string(index) + ".M" + std::to_string(index) + "P1.test";
  const std::string temporary = m_maildir + "/tmp/" + name;
  // The message is written in tmp and then renamed into new. A rename within one file system is
  // atomic, so Dovecot never sees half a message. Mode 0644 lets the mail user read a file that
  // root wrote.
  WriteText(temporary, text);
  ::chmod(temporary.c_str(), 0644);
  ::rename(temporary.c_str(), (m_maildir + "/new/" + name).c_str());
}

int DovecotServer::MessageCount() const {
  // Dovecot moves messages it has seen from new to cur, so both are counted; tmp holds only
  // unfinished deliveries.
  return CountFiles(m_maildir + "/new") + CountFiles(m_maildir + "/cur");
}

std::string DovecotServer::Log() const { return ReadText(m_folder + "/dovecot.log"); }

bool MaildirSmtpServer::Start(const std::string& maildir, const std::string& logPath,
                              const TestCertificate* certificate, long sizeLimit, int port) {
  m_port = port != 0 ? port : FreeLoopbackPort();
  std::vector<std::string> argv = {kPython, ServersDir() + "/maildir_smtpd.py",
                                   std::to_string(m_port), maildir};
  if (certificate != nullptr) {
    argv.insert(argv.end(), {"--tls", certificate->certPath, certificate->keyPath});
  }
  if (sizeLimit > 0) argv.insert(argv.end(), {"--size", std::to_string(sizeLimit)});
  if (!m_process.Start(argv, logPath)) return false;
  return WaitUntilListening(m_port, 20);
}

bool SmtpSinkServer::Start(const std::vector<std::string>& options, const std::string& logPath) {
  m_port = FreeLoopbackPort();
  std::vector<std::string> argv = {"/usr/sbin/smtp-sink"};
  // When started as root, smtp-sink is told to give up its rights and run as nobody.
  if (RunningAsRoot()) argv.insert(argv.end(), {"-u", "nobody"});
  argv.insert(argv.end(), options.begin(), options.end());
  // The address and the connection backlog are positional arguments and have to follow all the
  // options.
  argv.push_back("127.0.0.1:" + std::to_string(m_port));
  argv.push_back("16");
  if (!m_process.Start(argv, logPath)) return false;
  return WaitUntilListening(m_port, 20);
}

bool HostileMailServer::Start(const std::string& scenario, const std::string& folder,
                              const TestCertificate* certificate) {
  m_port = FreeLoopbackPort();
  m_report = folder + "/" + scenario + ".report";
  // An empty report is written before the launch, so lines from an earlier run in the same folder
  // are not taken for new ones.
  WriteText(m_report, "");
  std::vector<std::string> argv = {kPython, ServersDir() + "/hostile_mail_server.py",
                                   std::to_string(m_port), scenario, m_report};
  if (certificate != nullptr) argv.insert(argv.end(), {certificate->certPath, certificate->keyPath});
  if (!m_process.Start(argv, folder + "/" + scenario + ".log")) {
    return false;
  }
  return WaitUntilListening(m_port, 20);
}

std::vector<std::string> HostileMailServer::Report() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadText(m_report));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

void HostileMailServer::Go() const { WriteText(m_report + ".go", "go\n"); }

// A script that exits with an error yields an empty string, so a caller that looks for an expected
// line in the report fails.
std::string CheckMessageWithPython(const std::string& path) {
  const std::string report = path + ".report";
  if (RunCommand({kPython, ServersDir() + "/check_message.py", path}, report) != 0) return {};
  return ReadText(report);
}

}  // namespace orvo::email::testing
