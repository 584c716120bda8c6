/*
 * Decides which encoders a recording may use and turns the caller's wishes into FFmpeg settings.
 * The table is built once and not changed afterwards, so pointers to its entries stay valid for
 * the life of the process. Lookups by name go through availableCompressors, which asks FFmpeg for
 * the encoder anew on each call. applyEncoderSettings must run before the codec context is opened,
 * because the dictionary it fills is meant for that opening.
 */
#include "capture/compressor_table.h"

#include "capture/video_capture.h"

#include <algorithm>
#include <string>

namespace vidgrab {
namespace {

constexpr long kQuality = VIDEO_COMPRESSOR_CAN_QUALITY;
constexpr long kCrunch = VIDEO_COMPRESSOR_CAN_CRUNCH;
constexpr long kKeyFrame = VIDEO_COMPRESSOR_CAN_KEYFRAME;

// "Only the first frame is a key frame" as a group-of-pictures length.
constexpr int kNoPeriodicKeyFrames = 1 << 20;

}  // namespace

const std::vector<CompressorEntry>& compressorTable() {
  static const std::vector<CompressorEntry> table = {
      {"Motion JPEG", "mjpeg", true, nullptr, kQuality | kCrunch, 1, 0, 75,
       QualityControl::Quantiser, AV_PIX_FMT_YUVJ420P},
      {"MPEG-4 Visual", "mpeg4", true, nullptr, kQuality | kCrunch | kKeyFrame, 15, 0, 75,
       QualityControl::Quantiser, AV_PIX_FMT_YUV420P},
      {"H.264", "libx264", true, nullptr, kQuality | kCrunch | kKeyFrame, 30, 0, 60,
       QualityControl::RateFactor, AV_PIX_FMT_YUV420P},
      {"Huffyuv Lossless", "huffyuv", true, nullptr, 0, 0, 0, 0, QualityControl::None,
       AV_PIX_FMT_NONE},
      {"FFV1 Lossless", "ffv1", false,
       "lossless like Huffyuv but 3 to 10 times slower: barely real time at 640x480 under load",
       0, 0, 0, 0, QualityControl::None, AV_PIX_FMT_NONE},
      {"Video-1", "msvideo1", false,
       "takes only sizes in multiples of 4 and is the slowest encoder that keeps up", 0, 0, 0, 0,
       QualityControl::None, AV_PIX_FMT_RGB555LE},
      {"Cinepak", "cinepak", false, "far slower than real time at every size", 0, 0, 0, 0,
       QualityControl::None, AV_PIX_FMT_RGB24},
  };
  return table;
}

std::vector<const CompressorEntry*> availableCompressors() {
  std::vector<const CompressorEntry*> available;
  for (const CompressorEntry& entry : compressorTable()) {
    if (entry.offered && avcodec_find_encoder_by_name(entry.encoderName)) {
      available.push_back(&entry);
    }
  }
  return available;
}

const CompressorEntry* findCompressor(std::string_view friendlyName) {
  // Entries that are not offered cannot be found: "FFV1 Lossless" gives null although it is in the
  // table. Case counts, so "h.264" does not match "H.264".
  for (const CompressorEntry* entry : availableCompressors()) {
    if (friendlyName == entry->friendlyName) return entry;
  }
  return nullptr;
}

void applyEncoderSettings(const CompressorEntry& entry, const EncoderSettings& settings,
                          AVCodecContext& context, AVDictionary** options) {
  context.max_b_frames = 0;  // AVI keeps one time stamp per chunk: no reordered frames

  if (entry.capabilities & kKeyFrame) {
    // A negative rate takes the entry's default, 30 for H.264. A rate of 0 becomes a group of
    // 1,048,576 frames, over nine hours at 30 fps. Entries without this capability keep the
    // context's own value.
    const int rate = settings.keyFrameRate >= 0 ? settings.keyFrameRate
                                                : int(entry.defaultKeyFrameRate);
    context.gop_size = rate > 0 ? rate : kNoPeriodicKeyFrames;
  }

  // A data rate, when given, sets the target; otherwise the quality sets a fixed quantiser.
  if ((entry.capabilities & kCrunch) && settings.dataRateKBps > 0) {
    // 500 KB/s becomes 4,096,000 bit/s. The cast comes first because a 32-bit product would wrap
    // from 524,288 KB/s upwards. The quality is ignored on this path.
    context.bit_rate = int64_t(settings.dataRateKBps) * 8192;  // KB/s (1 KB = 1024 bytes) -> bit/s
  } else if (entry.capabilities & kQuality) {
    const int quality = std::clamp(settings.quality >= 0 ? settings.quality : entry.defaultQuality,
                                   0, 100);
    if (entry.quality == QualityControl::Quantiser) {
      // The division drops the fraction: quality 75 gives 31 - 21 = 10. FFmpeg expects the value
      // in lambda units, hence the factor on the next lines.
      const int quantiser = 31 - quality * 29 / 100;
      context.flags |= AV_CODEC_FLAG_QSCALE;
      context.global_quality = quantiser * FF_QP2LAMBDA;
    } else if (entry.quality == QualityControl::RateFactor) {
      // Quality 60, the H.264 default, gives 45 - 21 = 24.
      const int rateFactor = 45 - quality * 35 / 100;
      av_dict_set(options, "crf", std::to_string(rateFactor).c_str(), 0);
    }
  }

  // A fast preset helps the encoder keep up with a live camera, and zerolatency turns off its
  // lookahead, so frames are not held back inside it.
  if (std::string_view(entry.encoderName) == "libx264") {
    av_dict_set(options, "preset", "superfast", 0);
    av_dict_set(options, "tune", "zerolatency", 0);
  }
}

}  // namespace vidgrab
