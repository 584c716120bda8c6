#pragma once
// Decodes a sound file (WAV, MP3, WMA, or anything else FFmpeg reads) into signed 16-bit
// interleaved samples at the file's own rate and channel count (more than two channels are
// mixed down to stereo). Used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/pcm_device.h"

namespace orvo::behaviors {

class CSoundFileDecoder {
 public:
  CSoundFileDecoder();
  ~CSoundFileDecoder();
  CSoundFileDecoder(const CSoundFileDecoder&) = delete;
  CSoundFileDecoder& operator=(const CSoundFileDecoder&) = delete;

  // Opens the file's first audio stream; false with a negative FFmpeg error code and its text.
  bool Open(const std::string& path, int* code, std::string* error);
  const platform::PcmFormat& Format() const { return m_format; }
  // Replaces `samples` with the next decoded samples; false at the end of the file (or on a
  // decoding error, with its code; 0 at the end).
  bool Next(std::vector<std::int16_t>& samples, int* code);

 private:
  struct State;
  std::unique_ptr<State> m_state;
  platform::PcmFormat m_format;
};

}  // namespace orvo::behaviors
