// Two costs of a polling cycle that must grow no faster than what arrives:
// - parsing a message whose header block is folded over many lines (one long folded header, and
//   many short folded headers), for header blocks of growing size: linear in the bytes;
// - the duplicate check of a cycle's messages against what the account already stores, for a
//   growing store: constant per message, so linear in the messages checked.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "email/mail_message.h"
#include "email/mailbox.h"

namespace {

using orvo::email::CMailbox;
using orvo::email::CMailMessage;

// A message whose header block has about `bytes` bytes of folded lines: one "Received"-like
// header folded over every line (`oneHeader`), or headers of four lines each.
std::string FoldedMessage(std::size_t bytes, bool oneHeader) {
  std::string text = "From: sender@example.org\r\nSubject: folded\r\n";
  const std::string line = " by relay.example.org with ESMTP id 4f2a9c; Thu, 17 Dec 2026 10:00:00 +0000\r\n";
  std::size_t n = 0;
  if (oneHeader) text += "X-Trace: start\r\n";
  while (text.size() < bytes) {
    if (!oneHeader && n % 4 == 0) text += "X-Trace-" + std::to_string(n / 4) + ": start\r\n";
    text += line;
    ++n;
  }
  text += "\r\nbody\r\n";
  return text;
}

void ParseFolded(benchmark::State& state, bool oneHeader) {
  const std::string text = FoldedMessage(static_cast<std::size_t>(state.range(0)), oneHeader);
  for (auto _ : state) {
    CMailMessage message;
    message.Parse(text);
    benchmark::DoNotOptimize(message.GetHeader("X-Trace").size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

void BM_ParseOneFoldedHeader(benchmark::State& state) { ParseFolded(state, true); }
void BM_ParseManyFoldedHeaders(benchmark::State& state) { ParseFolded(state, false); }
// 64 KiB to 4 MiB; the POP3 session drops a message whose header block is over 1 MiB before it
// is parsed, the larger sizes only show the trend.
BENCHMARK(BM_ParseOneFoldedHeader)->RangeMultiplier(2)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// Each distinct header name is entered once into the entity's ordered header table: n log n in
// the number of headers, linear in the bytes for any real header count.
BENCHMARK(BM_ParseManyFoldedHeaders)->RangeMultiplier(2)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// A mailbox filled directly, as the account fills it while downloading.
class StoredMailbox final : public CMailbox {
 public:
  void Store(std::unique_ptr<CMailMessage> message) { StoreMessage(std::move(message)); }
};

// Message `i` as the server would list it: unique id, Message-ID, date, subject and sender.
std::unique_ptr<CMailMessage> Listed(int i) {
  auto message = std::make_unique<CMailMessage>();
  const std::string n = std::to_string(i);
  message->SetHeader("UID", "uid-" + n + "-9f8e7d6c");
  message->SetHeader("Message-ID", "<" + n + ".1765965600@mail.example.org>");
  message->SetHeader("Date", "Thu, 17 Dec 2026 10:" + std::to_string(i % 60) + ":00 +0000");
  message->SetHeader("Subject", "Report " + n);
  message->SetHeader("From", "sensor" + std::to_string(i % 97) + "@example.org");
  return message;
}

// `stored` messages in the mailbox; one cycle checks 1000 messages, half of them stored ones.
void BM_DuplicateCheck1000(benchmark::State& state) {
  const int stored = static_cast<int>(state.range(0));
  StoredMailbox mailbox;
  for (int i = 0; i < stored; ++i) mailbox.Store(Listed(i));
  std::vector<std::unique_ptr<CMailMessage>> arriving;
  for (int i = 0; i < 1000; ++i) arriving.push_back(Listed(i % 2 == 0 ? (i * 7919) % stored : stored + i));
  int duplicates = 0;
  for (auto _ : state) {
    duplicates = 0;
    for (const auto& message : arriving) duplicates += mailbox.FindDuplicate(message.get()) ? 1 : 0;
    benchmark::DoNotOptimize(duplicates);
  }
  state.counters["duplicates"] = duplicates;
  state.SetComplexityN(stored);
}
// 1,024 to 131,072 stored messages (the fault report's store was 20,000).
BENCHMARK(BM_DuplicateCheck1000)->RangeMultiplier(2)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::o1);

// A whole download of `n` new messages into an empty mailbox: each checked, then stored.
void BM_DownloadAllNew(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<CMailMessage>> arriving;
    for (int i = 0; i < n; ++i) arriving.push_back(Listed(i));
    auto mailbox = std::make_unique<StoredMailbox>();
    state.ResumeTiming();
    for (auto& message : arriving) {
      if (!mailbox->FindDuplicate(message.get())) mailbox->Store(std::move(message));
    }
    benchmark::DoNotOptimize(mailbox->GetMessageCount());
    state.PauseTiming();
    mailbox.reset();
    arriving.clear();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_DownloadAllNew)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
