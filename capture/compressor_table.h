#pragma once
// The video compressors a recording can use: a curated table of FFmpeg encoders whose streams go
// into AVI files, each with a stable friendly name and the settings it takes. An entry is offered
// when it is marked so and its encoder is present in the FFmpeg found at run time; the entries not
// offered stay in the table (with the reason) so that the benchmark can show why.

#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vidgrab {

enum class QualityControl {
  None,       // lossless or fixed: quality is not settable
  Quantiser,  // MPEG-style quantiser: quality 100 -> 2 (finest), 0 -> 31
  RateFactor  // x264 constant rate factor: quality 100 -> 10, 0 -> 45
};

struct CompressorEntry {
  const char* friendlyName;
  const char* encoderName;
  bool offered;
  const char* reason;  // why an entry is not offered
  long capabilities;   // VideoCompressorCaps bits
  long defaultKeyFrameRate;
  long defaultPFramesPerKey;
  int defaultQuality;  // percent
  QualityControl quality;
  AVPixelFormat pixelFormat;  // NONE: the encoder's best match for the camera's format
};

// What the caller of a recording asks of the compressor: -1 / 0 keep the defaults.
struct EncoderSettings {
  int quality = -1;        // percent
  int keyFrameRate = -1;   // a key frame every n frames; 0: only the first
  unsigned dataRateKBps = 0;
};

const std::vector<CompressorEntry>& compressorTable();

// Offered entries whose encoder is present, in table order.
std::vector<const CompressorEntry*> availableCompressors();

// The available compressor of that friendly name (exact), or null.
const CompressorEntry* findCompressor(std::string_view friendlyName);

// Sets up `context` (size, rate and pixel format already set) for the entry and the caller's
// settings. Private options of the encoder go to `options`.
void applyEncoderSettings(const CompressorEntry& entry, const EncoderSettings& settings,
                          AVCodecContext& context, AVDictionary** options);

}  // namespace vidgrab
