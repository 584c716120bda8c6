// Decoding a 60 s recording (espeak-ng sentences at 16 kHz with pauses) through the speech
// listener, fed from memory on one decoder thread, side by side with pocketsphinx_continuous
// -infile on the same file, model and chunk size. Reported: CPU seconds per run and the
// real-time factor (CPU seconds per second of recording).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "behaviors/sound/speech_listener.h"

namespace {

using orvo::behaviors::CSpeechListener;
using orvo::behaviors::kSpeechSampleRate;
using orvo::behaviors::SpeechListenerEnvironment;
using orvo::behaviors::SpeechModel;
namespace platform = orvo::platform;

constexpr double kRecordingSeconds = 60.0;

// The recording, made once in a temporary folder.
const std::string& Recording() {
  static const std::string path = [] {
    const std::string dir = std::filesystem::temp_directory_path() / ("orvo-speech-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string raw = dir + "/recording.raw";
    std::vector<char> bytes;
    const char* sentences[] = {"Go forward and turn left.", "Where is the red ball?", "Please stop now.",
                               "Turn around and come back to me.", "I see a cup on the table."};
    const std::size_t total = static_cast<std::size_t>(kRecordingSeconds * kSpeechSampleRate) * 2;
    for (int i = 0; bytes.size() < total; ++i) {
      const std::string wav = dir + "/s.wav";
      const std::string pcm = dir + "/s.raw";
      const std::string command = "espeak-ng -w '" + wav + "' '" + sentences[i % 5] +
                                  "' && ffmpeg -nostdin -v error -y -i '" + wav +
                                  "' -ar 16000 -ac 1 -f s16le -acodec pcm_s16le '" + pcm + "'";
      if (std::system(command.c_str()) != 0) std::abort();
      std::ifstream in(pcm, std::ios::binary);
      bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      bytes.insert(bytes.end(), 2 * kSpeechSampleRate, 0);  // a second of silence
    }
    bytes.resize(total);
    std::ofstream(raw, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return raw;
  }();
  return path;
}

// Serves the recording as a capture device that fails at its end (which ends listening).
class MemoryInput final : public platform::PcmInput {
 public:
  explicit MemoryInput(const std::vector<std::int16_t>& samples) : m_samples(samples) {}
  bool Open(const platform::PcmFormat&, platform::PcmError*) override { return true; }
  platform::PcmStatus Read(std::span<std::int16_t> out, platform::PcmError*) override {
    if (m_at + out.size() > m_samples.size()) return platform::PcmStatus::Failed;
    std::copy_n(m_samples.begin() + static_cast<std::ptrdiff_t>(m_at), out.size(), out.begin());
    m_at += out.size();
    return platform::PcmStatus::Done;
  }
  void Close() override {}

 private:
  const std::vector<std::int16_t>& m_samples;
  std::size_t m_at = 0;
};

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::vector<std::int16_t> RecordingSamples() {
  std::ifstream in(Recording(), std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// One whole listening of the recording (model loading included); false when it did not start.
bool Listen(const std::vector<std::int16_t>& samples, int& utterances) {
  SpeechListenerEnvironment env;
  env.input = [&samples] { return std::make_unique<MemoryInput>(samples); };
  env.hypothesis = [&utterances](const std::string&) { ++utterances; };
  CSpeechListener listener(std::move(env));
  if (!listener.Start(false, nullptr)) return false;
  listener.WaitForEnd();
  return true;
}

// The tool on the recording; its CPU seconds, or -1 when it failed.
double RunTool(const SpeechModel& model) {
  const double before = ChildCpuSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execlp("pocketsphinx_continuous", "pocketsphinx_continuous", "-infile", Recording().c_str(), "-hmm",
           model.acousticModel.c_str(), "-lm", model.languageModel.c_str(), "-dict", model.dictionary.c_str(),
           "-logfn", "/dev/null", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ChildCpuSeconds() - before;
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_ListenerDecodes60s(benchmark::State& state) {
  const std::vector<std::int16_t> samples = RecordingSamples();
  int utterances = 0;
  for (auto _ : state) {
    if (!Listen(samples, utterances)) state.SkipWithError("the listener did not start");
  }
  state.counters["utterances"] = benchmark::Counter(utterances, benchmark::Counter::kAvgIterations);
  state.counters["audio_s"] = kRecordingSeconds;
}
BENCHMARK(BM_ListenerDecodes60s)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->Iterations(3);

void BM_PocketsphinxToolDecodes60s(benchmark::State& state) {
  const SpeechModel model;
  for (auto _ : state) {
    const double cpu = RunTool(model);
    if (cpu < 0) state.SkipWithError("pocketsphinx_continuous failed");
    state.SetIterationTime(std::max(cpu, 0.0));
  }
  state.counters["audio_s"] = kRecordingSeconds;
}
BENCHMARK(BM_PocketsphinxToolDecodes60s)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

// Both in turn within each iteration, so that a change of the machine's load between the two
// rows above does not pass for a difference: the CPU seconds of each and their ratio, summed
// over the iterations.
void BM_ListenerAgainstTool(benchmark::State& state) {
  const std::vector<std::int16_t> samples = RecordingSamples();
  const SpeechModel model;
  int utterances = 0;
  double listener = 0;
  double tool = 0;
  for (auto _ : state) {
    const double before = OwnCpuSeconds();
    if (!Listen(samples, utterances)) state.SkipWithError("the listener did not start");
    listener += OwnCpuSeconds() - before;
    const double cpu = RunTool(model);
    if (cpu < 0) state.SkipWithError("pocketsphinx_continuous failed");
    tool += cpu;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["listener_cpu_s"] = listener / n;
  state.counters["tool_cpu_s"] = tool / n;
  state.counters["ratio"] = tool > 0 ? listener / tool : 0;
}
BENCHMARK(BM_ListenerAgainstTool)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
