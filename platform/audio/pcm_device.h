#pragma once
// Sound in and out through ALSA: signed 16-bit little-endian interleaved samples.
//
// Output goes to the PCM "default" (which a desktop routes to PipeWire or PulseAudio), written
// one period (at most 50 ms) at a time so that a stop is seen within a period; a stop drops
// what the device still holds (snd_pcm_drop). Input is read the same way, one block at a time.
//
// The device names can be overridden from the environment, for machines without a sound card
// and for tests: kPlaybackDeviceVariable and kCaptureDeviceVariable name an ALSA PCM (for
// example "null" or "file:'/tmp/out.raw',raw"), or hold a PCM definition in ALSA's
// configuration syntax in braces, e.g.
//   { type file slave.pcm { type null } file "/dev/null" infile "/tmp/in.raw" format raw }
// which reads a raw recording as if it came from a microphone.
//
// One object is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/event.h"

namespace orvo::platform {

inline constexpr const char* kPlaybackDeviceVariable = "ORVO_SOUND_OUTPUT";
inline constexpr const char* kCaptureDeviceVariable = "ORVO_SOUND_INPUT";
inline constexpr unsigned kMaxPeriodMs = 50;

struct PcmFormat {
  unsigned rate = 22050;  // [frames/s]
  unsigned channels = 1;
  bool operator==(const PcmFormat&) const = default;
};

enum class PcmStatus { Done, Stopped, Failed };

// A failure: the ALSA call, its (negative) error code and its text; for a device that could
// not be opened, also the device's name.
struct PcmError {
  int code = 0;
  std::string text;
  std::string device;
};

class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
  virtual bool Open(const PcmFormat& format, PcmError* error) = 0;
  // Plays interleaved samples (a whole number of frames), blocking while the device is full.
  // Stopped: `stop` was set before everything was written; what the device held is dropped.
  virtual PcmStatus Write(std::span<const std::int16_t> samples, Event& stop, PcmError* error) = 0;
  // Waits until everything written has been played (Stopped: dropped at the stop).
  virtual PcmStatus Drain(Event& stop, PcmError* error) = 0;
  virtual void Close() = 0;
};

// Makes a new, closed output for each sound.
using PcmOutputFactory = std::function<std::unique_ptr<PcmOutput>()>;

class PcmInput {
 public:
  virtual ~PcmInput() = default;
  virtual bool Open(const PcmFormat& format, PcmError* error) = 0;
  // Fills `samples` (a whole number of frames) and returns Done, or Failed.
  virtual PcmStatus Read(std::span<std::int16_t> samples, PcmError* error) = 0;
  virtual void Close() = 0;
};

using PcmInputFactory = std::function<std::unique_ptr<PcmInput>()>;

// The device names in use: the environment's override, else "default".
std::string PlaybackDeviceName();
std::string CaptureDeviceName();

// ALSA devices named `device` (empty: the names above, read when opened).
std::unique_ptr<PcmOutput> MakeAlsaOutput(std::string device = {});
std::unique_ptr<PcmInput> MakeAlsaInput(std::string device = {});

}  // namespace orvo::platform
