/*
 * Plays and records sound through blocking ALSA calls. A shared base opens the handle, has it
 * configured and keeps the period, channel count and rate with which the playback and capture
 * classes cut their transfers into chunks. Open must succeed before samples can move: without a
 * handle the transfer calls fail with -EBADFD. ALSA's negative codes are passed up unchanged and
 * turned into a PcmError where a bool or a status is returned.
 */
#include "platform/audio/pcm_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>

namespace orvo::platform {
namespace {

// The buffer request is this many periods: at 22050 frames/s a period of 1102 frames asks for
// 4408, about 200 ms of sound.
constexpr unsigned kBufferPeriods = 4;

// A variable that is set but empty counts as unset, so the name returned is never empty.
std::string DeviceFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string("default");
}

// The result is false in every case, so a bool function can fill the error and leave in one
// statement; functions returning a PcmStatus discard it with the comma operator. `error` may be
// null.
bool Fail(PcmError* error, int code, const char* call) {
  if (error != nullptr) {
    error->code = code;
    error->text = std::string(call) + ": " + snd_strerror(code);
  }
  return false;
}

struct ConfigDeleter {
  void operator()(snd_config_t* config) const { snd_config_delete(config); }
};

// Opens a PCM by name, or from a definition in braces (see the header).
int OpenPcm(snd_pcm_t** pcm, const std::string& device, snd_pcm_stream_t stream) {
  const auto first = device.find_first_not_of(" \t\r\n");
  // Blanks are skipped only to look for the brace; a plain name reaches ALSA as it was given.
  if (first == std::string::npos || device[first] != '{') return snd_pcm_open(pcm, device.c_str(), stream, 0);
  snd_config_t* top = nullptr;
  int err = snd_config_top(&top);
  if (err < 0) return err;
  // From here the tree is freed on every return, including the successful one.
  std::unique_ptr<snd_config_t, ConfigDeleter> owned(top);
  // The definition is given a fixed name in a configuration tree of its own: "{ type null }" is
  // loaded as "pcm.orvo_device { type null }", and the open below looks that name up.
  const std::string text = "pcm.orvo_device " + device.substr(first);
  snd_input_t* input = nullptr;
  err = snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size()));
  if (err < 0) return err;
  err = snd_config_load(top, input);
  snd_input_close(input);
  if (err < 0) return err;
  return snd_pcm_open_lconf(pcm, "orvo_device", stream, 0, top);
}

// Interleaved S16_LE at the format's channels and rate (resampled by ALSA where the device
// needs it), periods of at most kMaxPeriodMs; the period size in frames.
int Configure(snd_pcm_t* pcm, const PcmFormat& format, snd_pcm_uframes_t* period, const char** call) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = 0;
  // Keeps the first failure and the name of its call. The ALSA calls are arguments, so those after
  // a failure still run, but their results cannot replace the first one.
  auto step = [&](int result, const char* name) {
    if (err >= 0 && result < 0) {
      err = result;
      *call = name;
    }
  };
  step(snd_pcm_hw_params_any(pcm, hw), "snd_pcm_hw_params_any");
  step(snd_pcm_hw_params_set_rate_resample(pcm, hw, 1), "snd_pcm_hw_params_set_rate_resample");
  step(snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED), "snd_pcm_hw_params_set_access");
  step(snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE), "snd_pcm_hw_params_set_format");
  step(snd_pcm_hw_params_set_channels(pcm, hw, format.channels), "snd_pcm_hw_params_set_channels");
  // The final 0 asks for exactly this rate, so the rate stored after a successful open is the true
  // one.
  step(snd_pcm_hw_params_set_rate(pcm, hw, format.rate, 0), "snd_pcm_hw_params_set_rate");
  // 22050 frames/s gives 22050 * 50 / 1000 = 1102 frames. The lower bound of 1 matters below 20
  // frames/s, where the division gives 0.
  snd_pcm_uframes_t want = std::max<snd_pcm_uframes_t>(1, format.rate * kMaxPeriodMs / 1000);
  int dir = 0;
  if (err >= 0) {
    // A device with a fixed larger period is refused here rather than paced too slowly.
    step(snd_pcm_hw_params_set_period_size_max(pcm, hw, &want, &dir), "snd_pcm_hw_params_set_period_size_max");
    snd_pcm_uframes_t size = want;
    step(snd_pcm_hw_params_set_period_size_near(pcm, hw, &size, &dir), "snd_pcm_hw_params_set_period_size_near");
    snd_pcm_uframes_t buffer = size * kBufferPeriods;
    step(snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer), "snd_pcm_hw_params_set_buffer_size_near");
  }
  step(snd_pcm_hw_params(pcm, hw), "snd_pcm_hw_params");
  // The installed period can be smaller than the one asked for, so it is read back; Write and Read
  // use it as their chunk size.
  if (err >= 0) step(snd_pcm_hw_params_get_period_size(hw, period, &dir), "snd_pcm_hw_params_get_period_size");
  return err;
}

// Owns the PCM handle. Between calls a non-null m_pcm means a device that is open and configured.
// The destructor is protected and not virtual, so objects are deleted through the PcmOutput or
// PcmInput interface.
class AlsaDevice {
 protected:
  AlsaDevice(std::string device, snd_pcm_stream_t stream) : m_device(std::move(device)), m_stream(stream) {}
  ~AlsaDevice() { CloseDevice(); }

  bool OpenDevice(const PcmFormat& format, PcmError* error) {
    // Opening again is allowed; the old handle goes first, so the object never holds two.
    CloseDevice();
    if (m_device.empty()) {
      // The name found is kept, so a later change of the environment does not affect this object
      // when it is reopened.
      m_device = DeviceFromEnvironment(m_stream == SND_PCM_STREAM_PLAYBACK ? kPlaybackDeviceVariable
                                                                           : kCaptureDeviceVariable);
    }
    int err = OpenPcm(&m_pcm, m_device, m_stream);
    if (err < 0) {
      m_pcm = nullptr;
      if (error != nullptr) error->device = m_device;
      return Fail(error, err, "snd_pcm_open");
    }
    const char* call = "";
    err = Configure(m_pcm, format, &m_period, &call);
    if (err < 0) {
      CloseDevice();
      return Fail(error, err, call);
    }
    // Stored only once the configuration has succeeded; they turn samples into frames and frames
    // into milliseconds.
    m_channels = format.channels;
    m_rate = format.rate;
    return true;
  }

  void CloseDevice() {
    if (m_pcm != nullptr) snd_pcm_close(m_pcm);
    m_pcm = nullptr;
  }

  std::string m_device;
  snd_pcm_stream_t m_stream;
  snd_pcm_t* m_pcm = nullptr;
  snd_pcm_uframes_t m_period = 0;
  unsigned m_channels = 1;
  unsigned m_rate = 1;
};

class AlsaOutput final : public PcmOutput, AlsaDevice {
 public:
  explicit AlsaOutput(std::string device) : AlsaDevice(std::move(device), SND_PCM_STREAM_PLAYBACK) {}

  bool Open(const PcmFormat& format, PcmError* error) override { return OpenDevice(format, error); }

  // Sends at most one period per call to ALSA. With a period of 1102 frames, 2500 mono frames go
  // out as 1102, 1102 and 296 if no write falls short. Samples that do not fill a last frame are
  // left out by the division.
  PcmStatus Write(std::span<const std::int16_t> samples, Event& stop, PcmError* error) override {
    if (m_pcm == nullptr) return Fail(error, -EBADFD, "snd_pcm_writei"), PcmStatus::Failed;
    std::size_t frames = samples.size() / m_channels;
    const std::int16_t* at = samples.data();
    while (frames > 0) {
      // Tested before each chunk, so a stop waits for one blocking write at most. IsSet does not
      // clear the event, so an auto-reset stop stays set for its next waiter.
      if (stop.IsSet()) {
        snd_pcm_drop(m_pcm);
        return PcmStatus::Stopped;
      }
      const snd_pcm_uframes_t chunk = std::min<snd_pcm_uframes_t>(frames, m_period);
      snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, at, chunk);
      // A successful recovery (from an underrun, for example) returns 0: nothing advances and the
      // same chunk is written again. A negative result is an error that could not be recovered.
      if (written < 0) written = snd_pcm_recover(m_pcm, static_cast<int>(written), 1);
      if (written < 0) return Fail(error, static_cast<int>(written), "snd_pcm_writei"), PcmStatus::Failed;
      at += static_cast<std::size_t>(written) * m_channels;
      frames -= static_cast<std::size_t>(written);
    }
    return PcmStatus::Done;
  }

  PcmStatus Drain(Event& stop, PcmError* error) override {
    if (m_pcm == nullptr) return Fail(error, -EBADFD, "snd_pcm_drain"), PcmStatus::Failed;
    // Wait for the device's queue to empty, a period at most at a time, watching the stop.
    for (;;) {
      snd_pcm_sframes_t delay = 0;
      // A device that is not running, or has nothing queued, needs no timed wait; what remains is
      // left to snd_pcm_drain.
      if (snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(m_pcm, &delay) < 0 || delay <= 0) break;
      // 4408 queued frames at 22050 frames/s are 199 ms, cut to 50; 10 frames come to 0 ms, raised
      // to 1 so that the loop does not spin.
      const auto ms = std::clamp<long>(static_cast<long>(delay) * 1000 / static_cast<long>(m_rate), 1, kMaxPeriodMs);
      if (stop.WaitFor(std::chrono::milliseconds(ms))) {
        snd_pcm_drop(m_pcm);
        return PcmStatus::Stopped;
      }
    }
    const int err = snd_pcm_drain(m_pcm);
    // -EBADFD means the PCM is in a state that cannot be drained, which counts as finished here.
    if (err < 0 && err != -EBADFD) return Fail(error, err, "snd_pcm_drain"), PcmStatus::Failed;
    return PcmStatus::Done;
  }

  void Close() override { CloseDevice(); }
};

class AlsaInput final : public PcmInput, AlsaDevice {
 public:
  explicit AlsaInput(std::string device) : AlsaDevice(std::move(device), SND_PCM_STREAM_CAPTURE) {}

  bool Open(const PcmFormat& format, PcmError* error) override {
    if (!OpenDevice(format, error)) return false;
    const int err = snd_pcm_start(m_pcm);
    // -EBADFD says that the PCM was not in a state to be started; the open still counts, and a
    // real fault shows up in Read.
    if (err < 0 && err != -EBADFD) {
      CloseDevice();
      return Fail(error, err, "snd_pcm_start");
    }
    return true;
  }

  // Returns only when the whole span is filled or an error cannot be recovered. There is no stop
  // event, so the caller's block size decides how long it is held.
  PcmStatus Read(std::span<std::int16_t> samples, PcmError* error) override {
    if (m_pcm == nullptr) return Fail(error, -EBADFD, "snd_pcm_readi"), PcmStatus::Failed;
    std::size_t frames = samples.size() / m_channels;
    std::int16_t* at = samples.data();
    while (frames > 0) {
      const snd_pcm_uframes_t chunk = std::min<snd_pcm_uframes_t>(frames, m_period);
      snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, at, chunk);
      // After an overrun the recovery gives 0 and reading goes on at the same place in the buffer,
      // so the lost sound leaves no gap there.
      if (got < 0) got = snd_pcm_recover(m_pcm, static_cast<int>(got), 1);
      if (got < 0) return Fail(error, static_cast<int>(got), "snd_pcm_readi"), PcmStatus::Failed;
      at += static_cast<std::size_t>(got) * m_channels;
      frames -= static_cast<std::size_t>(got);
    }
    return PcmStatus::Done;
  }

  void Close() override { CloseDevice(); }
};

}  // namespace

// Reads the environment at each call, so the answer can differ from the name an already opened
// device has kept.
std::string PlaybackDeviceName() { return DeviceFromEnvironment(kPlaybackDeviceVariable); }
std::string CaptureDeviceName() { return DeviceFromEnvironment(kCaptureDeviceVariable); }

std::unique_ptr<PcmOutput> MakeAlsaOutput(std::string device) {
  return std::make_unique<AlsaOutput>(std::move(device));
}
std::unique_ptr<PcmInput> MakeAlsaInput(std::string device) { return std::make_unique<AlsaInput>(std::move(device)); }

}  // namespace orvo::platform
