// The compressor table: what is offered, and how the caller's settings reach the encoder.

#include "capture/compressor_table.h"
#include "capture/ffmpeg_handles.h"
#include "capture/recording_session.h"
#include "capture/video_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace vidgrab {
namespace {

// The set's insert reports false for a name already seen. Names are what findCompressor looks up,
// so two entries sharing one could not be told apart. An entry that is not offered must carry a
// reason.
TEST(CompressorTable, OffersPresentEntriesOnlyUnderUniqueNames) {
  std::set<std::string> names;
  for (const CompressorEntry& entry : compressorTable()) {
    EXPECT_TRUE(names.insert(entry.friendlyName).second) << entry.friendlyName;
    EXPECT_TRUE(entry.offered || entry.reason) << entry.friendlyName;
  }
  const auto available = availableCompressors();
  EXPECT_FALSE(available.empty());
  for (const CompressorEntry* entry : available) {
    EXPECT_TRUE(entry->offered);
    EXPECT_NE(avcodec_find_encoder_by_name(entry->encoderName), nullptr);
    // Pointers are compared: the lookup has to return the same table entry that was listed, not an
    // equal copy.
    EXPECT_EQ(findCompressor(entry->friendlyName), entry);
  }
  EXPECT_EQ(findCompressor("Cinepak"), nullptr);  // in the table, not offered
  // Lookup respects case, since the recording tests find this compressor as "Motion JPEG".
  EXPECT_EQ(findCompressor("motion jpeg"), nullptr);
  EXPECT_EQ(findCompressor(""), nullptr);
}

// Applies settings to a freshly allocated context without opening an encoder, so the tests can
// read the fields directly. An unknown name fails the expectation and returns a context with
// FFmpeg's defaults. Entries put into options belong to the caller, who frees them.
CodecContextPtr applied(const char* name, const EncoderSettings& settings, AVDictionary** options) {
  const CompressorEntry* entry = findCompressor(name);
  EXPECT_NE(entry, nullptr) << name;
  CodecContextPtr context(avcodec_alloc_context3(nullptr));
  if (entry) applyEncoderSettings(*entry, settings, *context, options);
  return context;
}

TEST(CompressorTable, QualityKeyFramesAndDataRateReachTheEncoder) {
  AVDictionary* options = nullptr;

  // Quality 75 -> quantiser 31 - 75 * 29 / 100 = 10; -1 -> the default (75 here too).
  auto context = applied("MPEG-4 Visual", {75, 12, 0}, &options);
  EXPECT_TRUE(context->flags & AV_CODEC_FLAG_QSCALE);
  // The division is in integers: 75 * 29 / 100 is 21, and 31 - 21 is 10. FFmpeg keeps
  // global_quality in lambda units, hence the factor.
  EXPECT_EQ(context->global_quality, 10 * FF_QP2LAMBDA);
  EXPECT_EQ(context->gop_size, 12);
  EXPECT_EQ(context->max_b_frames, 0);

  context = applied("MPEG-4 Visual", {100, 0, 0}, &options);
  // Quality 100 gives 31 - 29 = 2, the finest quantiser of this scale.
  EXPECT_EQ(context->global_quality, 2 * FF_QP2LAMBDA);
  EXPECT_GT(context->gop_size, 100000);  // 0: only the first frame is a key frame

  context = applied("MPEG-4 Visual", {-1, -1, 0}, &options);
  EXPECT_EQ(context->global_quality, 10 * FF_QP2LAMBDA);
  EXPECT_EQ(context->gop_size, 15);

  // A data rate in KB/s sets the bit rate (x 8192), in 64 bits, and no fixed quantiser.
  context = applied("MPEG-4 Visual", {75, -1, 300000}, &options);
  // 300000 * 8192 is 2,457,600,000, above the largest 32-bit int (2,147,483,647), so a product
  // formed in int would overflow.
  EXPECT_EQ(context->bit_rate, int64_t(300000) * 8192);
  EXPECT_FALSE(context->flags & AV_CODEC_FLAG_QSCALE);

  // Emptying the dictionary first means that a crf entry found below can only come from the H.264
  // call.
  av_dict_free(&options);
  context = applied("H.264", {60, -1, 0}, &options);
  ASSERT_NE(av_dict_get(options, "crf", nullptr, 0), nullptr);
  EXPECT_STREQ(av_dict_get(options, "crf", nullptr, 0)->value, "24");
  av_dict_free(&options);

  // A lossless compressor takes none of these.
  const CodecContextPtr untouched(avcodec_alloc_context3(nullptr));
  // The result is compared with an untouched context instead of fixed numbers, so FFmpeg's own
  // defaults may change without breaking the test.
  context = applied("Huffyuv Lossless", {10, 5, 100}, &options);
  EXPECT_EQ(context->bit_rate, untouched->bit_rate);
  EXPECT_EQ(context->gop_size, untouched->gop_size);
  EXPECT_FALSE(context->flags & AV_CODEC_FLAG_QSCALE);
  av_dict_free(&options);
}

// Part frames round up: 1.5 s at 15 per second is 22.5, so 23, and a single microsecond still
// gives one frame. The last case is INT_MAX milliseconds, whose product with the rate needs 64
// bits.
TEST(RecordingLength, FrameCountsIn64Bits) {
  const struct {
    int64_t durationUs;
    AVRational rate;
    int64_t frames;
  } cases[] = {
      {1'000'000, {10, 1}, 10},          {1'500'000, {15, 1}, 23},
      {100'000, {30, 1}, 3},             {1, {30, 1}, 1},
      {5'000'000, {30000, 1001}, 150},   {int64_t(INT_MAX) * 1000, {30, 1}, 64424510},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordingSession::frameCountFor(c.durationUs, c.rate), c.frames) << c.durationUs;
  }
}

}  // namespace
}  // namespace vidgrab
