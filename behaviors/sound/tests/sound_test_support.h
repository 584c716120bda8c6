#pragma once
// Shared by the sound tests: fixtures made with the ffmpeg and espeak-ng programs, samples read
// back from raw and WAV files, ALSA's file plugin as the sound output, and an output paced by a
// virtual clock (ALSA's null device does not pace).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/pcm_device.h"
#include "platform/clock.h"

namespace orvo::behaviors::testing {

// Runs a command line through the shell; true when it exited with status 0.
bool Shell(const std::string& command);
// Single-quoted for the shell.
std::string Quoted(const std::string& text);

// The little-endian 16-bit samples of a raw file, or of the data chunk of a WAV file.
std::vector<std::int16_t> RawSamples(const std::string& path);
std::vector<std::int16_t> WavSamples(const std::string& path);
// ffmpeg's own decoding of a sound file, as signed 16-bit samples at its rate and channels.
std::vector<std::int16_t> FfmpegDecoding(const std::string& file, const std::string& scratch);

// The ALSA name of the file plugin writing raw samples into `path`.
std::string FileOutputDevice(const std::string& path);

// An output that takes samples no faster than the virtual clock: each period of 50 ms waits
// until the clock has reached its start. A stop is seen while waiting. Counts the periods it
// takes in `periods`, which outlives it.
class PacedOutput final : public platform::PcmOutput {
 public:
  PacedOutput(const platform::MonotonicClock& clock, std::atomic<int>& periods) : m_clock(clock), m_periods(periods) {}
  bool Open(const platform::PcmFormat& format, platform::PcmError*) override;
  platform::PcmStatus Write(std::span<const std::int16_t> samples, platform::Event& stop,
                            platform::PcmError*) override;
  platform::PcmStatus Drain(platform::Event&, platform::PcmError*) override { return platform::PcmStatus::Done; }
  void Close() override {}

 private:
  const platform::MonotonicClock& m_clock;
  platform::PcmFormat m_format;
  std::uint64_t m_due = 0;
  std::atomic<int>& m_periods;
};

}  // namespace orvo::behaviors::testing
