// Email benchmarks against real servers on loopback:
// - a 20 MB attachment sent to Postfix's smtp-sink, against curl's SMTP upload of the same
//   message in the same run (wall time, peak memory);
// - a polling cycle against a Dovecot mailbox of 1000 messages (commands and bytes).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "email/mail_account.h"
#include "email/smtp_session.h"
#include "email/tests/mail_servers.h"
#include "platform/tests/temp_dir.h"

namespace {

using namespace orvo::email;
using namespace orvo::email::testing;

constexpr std::size_t kAttachmentBytes = 20u << 20;

// A memory figure of this process from /proc/self/status ("VmHWM:" the peak since the last
// reset, "VmRSS:" the current resident set), in MiB.
double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return 0;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct SendSetup {
  SendSetup() {
    ::chmod(dir.Path().c_str(), 0755);
    std::string bytes(kAttachmentBytes, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
    orvo::platform::testing::WriteFileText(dir.File("photo.jpg"), bytes);
    ok = sink.Start({}, dir.File("sink.log"));
    // The same message as a file, for curl.
    auto message = Compose();
    ok = ok && message != nullptr;
    if (!ok) return;
    CBufferSink text;
    message->Write(text, false);
    messageBytes = text.Length();
    orvo::platform::testing::WriteFileText(dir.File("message.eml"), text.Text());
  }
  std::unique_ptr<CMailMessage> Compose() const {
    auto message = std::make_unique<CMailMessage>();
    message->SetHeader("From", "robot@example.org");
    message->SetHeader("To", "owner@example.org");
    message->SetHeader("Subject", "Photo");
    message->SetDate();
    message->SetHeader("Message-ID", "<bench@example.org>");
    message->SetBody("The photo.");
    if (!message->AttachFile(dir.File("photo.jpg"), false, "image/jpeg")) return nullptr;
    return message;
  }
  orvo::platform::testing::TempDir dir;
  SmtpSinkServer sink;
  bool ok = false;
  std::size_t messageBytes = 0;
};

SendSetup& Setup() {
  static SendSetup setup;
  return setup;
}

// Composes (base64 of the file) and sends the message with our client.
void BM_SendAttachmentOurs(benchmark::State& state) {
  SendSetup& setup = Setup();
  if (!setup.ok) return state.SkipWithError("smtp-sink did not start");
  double peak = 0, before = 0;
  for (auto _ : state) {
    ::malloc_trim(0);  // what the last iteration freed leaves the resident set
    before = StatusMiB("VmRSS:");
    ResetPeakRss();
    auto message = setup.Compose();
    if (!message) return state.SkipWithError("cannot attach the file");
    CSmtpSession smtp;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(setup.sink.Port());
    if (smtp.SendMessage(message.get()) != 0) return state.SkipWithError(smtp.LastError().c_str());
    peak = StatusMiB("VmHWM:");
  }
  state.counters["rss_before_MiB"] = before;
  state.counters["peak_rss_MiB"] = peak;
  state.counters["growth_MiB"] = peak - before;
  state.counters["message_MiB"] = setup.messageBytes / 1048576.0;
}
BENCHMARK(BM_SendAttachmentOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Sends a message composed beforehand: the transfer alone, as curl does it below.
void BM_SendComposedOurs(benchmark::State& state) {
  SendSetup& setup = Setup();
  if (!setup.ok) return state.SkipWithError("smtp-sink did not start");
  auto message = setup.Compose();
  if (!message) return state.SkipWithError("cannot attach the file");
  for (auto _ : state) {
    CSmtpSession smtp;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(setup.sink.Port());
    if (smtp.SendMessage(message.get()) != 0) return state.SkipWithError(smtp.LastError().c_str());
  }
}
BENCHMARK(BM_SendComposedOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// curl uploads the same message, already composed, as a file.
void BM_SendAttachmentCurl(benchmark::State& state) {
  SendSetup& setup = Setup();
  if (!setup.ok) return state.SkipWithError("smtp-sink did not start");
  const std::string url = "smtp://127.0.0.1:" + std::to_string(setup.sink.Port());
  const std::string file = setup.dir.File("message.eml");
  long peakKiB = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("curl", "curl", "-s", "--url", url.c_str(), "--mail-from", "robot@example.org",
               "--mail-rcpt", "owner@example.org", "--upload-file", file.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("curl failed");
    peakKiB = usage.ru_maxrss;
  }
  state.counters["peak_rss_MiB"] = peakKiB / 1024.0;
}
BENCHMARK(BM_SendAttachmentCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One polling cycle against 1000 messages the account already holds, and the first cycle that
// downloads them all.
void BM_PollCycle1000(benchmark::State& state) {
  orvo::platform::testing::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  ::mkdir(dir.File("pop").c_str(), 0755);
  DovecotServer dovecot(dir.File("pop"), {true, false}, nullptr);
  if (!dovecot.Start()) return state.SkipWithError("Dovecot did not start");
  for (int i = 1; i <= 1000; ++i) {
    dovecot.AddMessage("From: owner@example.org\nTo: robot@example.org\nSubject: note " +
                           std::to_string(i) + "\nMessage-ID: <" + std::to_string(i) +
                           "@example.org>\n\n" + std::string(800, 'x') + "\n",
                       i);
  }
  CMailAccount account;
  account.m_popServer = "127.0.0.1";
  account.m_loginName = kTestUser;
  account.m_password = kTestPassword;
  account.SetPorts(dovecot.Port(), 25);
  auto commands = [&] { return static_cast<double>(account.Pop3().CommandCount()); };
  auto bytes = [&] {
    return static_cast<double>(account.Pop3().Socket().BytesSent() +
                               account.Pop3().Socket().BytesReceived());
  };
  double c0 = commands(), b0 = bytes();
  if (!account.PollOnce()) return state.SkipWithError("first poll failed");
  state.counters["first_cycle_commands"] = commands() - c0;
  state.counters["first_cycle_bytes"] = bytes() - b0;
  double cycleCommands = 0, cycleBytes = 0;
  for (auto _ : state) {
    c0 = commands();
    b0 = bytes();
    if (!account.PollOnce()) return state.SkipWithError("poll failed");
    cycleCommands = commands() - c0;
    cycleBytes = bytes() - b0;
  }
  state.counters["stored"] = account.GetMessageCount();
  state.counters["cycle_commands"] = cycleCommands;
  state.counters["cycle_bytes"] = cycleBytes;
}
BENCHMARK(BM_PollCycle1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
