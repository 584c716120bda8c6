/*
 * Runs shell commands, reads samples back from sound files and provides an output paced by a
 * virtual clock. The raw and WAV readers load the whole file and share one conversion from bytes
 * to samples; the WAV reader first walks the chunks to find them. The ffmpeg helper decodes into a
 * scratch file and hands it to the raw reader. The paced output needs Open before Write, since
 * Open sets the format and the time from which periods are counted.
 */
#include "behaviors/sound/tests/sound_test_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvo::behaviors::testing {

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote closes the quoting, is added escaped and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::int16_t> Samples(const char* data, std::size_t size) {
  std::vector<std::int16_t> samples(size / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<unsigned char>(data[2 * i]);
    const auto hi = static_cast<unsigned char>(data[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return samples;
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

std::vector<std::int16_t> RawSamples(const std::string& path) {
  const std::string bytes = Bytes(path);
  return Samples(bytes.data(), bytes.size());
}

std::vector<std::int16_t> WavSamples(const std::string& path) {
  const std::string bytes = Bytes(path);
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = Le32(bytes, at + 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // A size that reaches past the end of the file is cut to the bytes present.
      const std::size_t n = std::min<std::size_t>(size, bytes.size() - at - 8);
      return Samples(bytes.data() + at + 8, n);
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

std::vector<std::int16_t> FfmpegDecoding(const std::string& file, const std::string& scratch) {
  if (!Shell("ffmpeg -nostdin -v error -y -i " + Quoted(file) + " -f s16le -acodec pcm_s16le " + Quoted(scratch))) {
    return {};
  }
  return RawSamples(scratch);
}

std::string FileOutputDevice(const std::string& path) { return "file:FILE=" + path + ",FORMAT=raw"; }

bool PacedOutput::Open(const platform::PcmFormat& format, platform::PcmError*) {
  m_format = format;
  m_due = m_clock.NowMs();
  return true;
}

platform::PcmStatus PacedOutput::Write(std::span<const std::int16_t> samples, platform::Event& stop,
                                       platform::PcmError*) {
  // Dividing before multiplying by the channels keeps whole frames: 22050 Hz stereo gives 1102 * 2
  // = 2204 samples.
  const std::size_t period = m_format.rate * platform::kMaxPeriodMs / 1000 * m_format.channels;
  for (std::size_t at = 0; at < samples.size(); at += period) {
    // The device is full until the clock reaches this period's start.
    while (m_clock.NowMs() < m_due) {
      // This wait is in real time while m_due is virtual, so another thread must advance the clock
      // or set stop.
      if (stop.WaitFor(std::chrono::milliseconds(1))) return platform::PcmStatus::Stopped;
    }
    if (stop.IsSet()) return platform::PcmStatus::Stopped;
    // Counted from the schedule and not from now, so after a jump of the clock the periods already
    // due pass without waiting.
    m_due += platform::kMaxPeriodMs;
    m_periods.fetch_add(1);
  }
  return platform::PcmStatus::Done;
}

}  // namespace orvo::behaviors::testing
