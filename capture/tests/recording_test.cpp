// Recording AVI files from the synthetic and clip cameras, read back by ffprobe and GStreamer.

#include "capture/tests/capture_test_support.h"
#include "capture/compressor_table.h"
#include "capture/tests/recording_check.h"

#include <cerrno>
#include <fstream>
#include <future>
#include <iterator>

namespace vidgrab {

namespace {

namespace fs = std::filesystem;
using test::TestGraph;

// The resolution code under which the width and height arguments are used.
constexpr int kCustom = 7;

struct Codec {
  const char* ffprobeName;
  const char* gstreamerType;
};

// How the two readers name each compressor's streams (null: uncompressed).
Codec expectedCodec(const CompressorEntry* entry) {
  // A null entry becomes the empty name and so raw video. An encoder missing from this list gets
  // "?", which matches neither reader, so a newly offered compressor fails its tests until its
  // names are added here.
  const std::string name = entry ? entry->encoderName : "";
  if (name == "mjpeg") return {"mjpeg", "image/jpeg"};
  if (name == "mpeg4") return {"mpeg4", "video/mpeg"};
  if (name == "libx264") return {"h264", "video/x-h264"};
  if (name == "huffyuv") return {"huffyuv", "video/x-huffyuv"};
  if (name == "ffv1") return {"ffv1", "video/x-ffv"};
  if (name.empty()) return {"rawvideo", "video/x-raw"};
  return {"?", "?"};
}

// The listed compressors' names, and "" for uncompressed recording.
std::vector<std::string> compressorsAndNone() {
  std::vector<std::string> names = {""};
  for (const CompressorEntry* entry : availableCompressors()) names.push_back(entry->friendlyName);
  return names;
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "H.264" becomes
// "H_264". The cast matters because isalnum is undefined for negative char values.
std::string testNameOf(const std::string& compressor) {
  std::string name = compressor.empty() ? "Uncompressed" : compressor;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Starts a recording with the defaults these tests share. Width and height are taken by value and
// passed on by address, so a size changed by the graph is not seen by the caller. The final 1234
// is the message number handed to the notify callback.
int record(TestGraph& t, const char* device, const std::string& path, int durationMs,
           const CompressorEntry* compressor, int width = 160, int height = 120,
           const CaptureNotify* notify = nullptr, const CapturePreview* preview = nullptr) {
  return t.graph->motionCapture(device, path.c_str(), durationMs, kCustom, &width, &height, -1,
                                compressor ? compressor->friendlyName : nullptr, 0, -1, -1,
                                preview, 0, 0, 0, 0, notify, 1234);
}

// Checks a file against both readers. The frame count has to agree three ways: ffprobe's header
// value, its decoded count and the buffers GStreamer's demuxer handed out. A failed ASSERT leaves
// this helper but not the test that called it.
void expectReadBack(const std::string& path, const CompressorEntry* compressor, int width,
                    int height, int64_t frames, double seconds) {
  const Codec codec = expectedCodec(compressor);
  const auto probed = test::probeWithFfprobe(path);
  ASSERT_TRUE(probed.ok) << probed.output;
  EXPECT_EQ(probed.codec, codec.ffprobeName);
  EXPECT_EQ(probed.width, width);
  EXPECT_EQ(probed.height, height);
  EXPECT_EQ(probed.frames, frames) << probed.output;
  EXPECT_EQ(probed.decodedFrames, frames) << probed.output;
  EXPECT_NEAR(probed.durationSeconds, seconds, 1e-3) << probed.output;

  const auto demuxed = test::demuxWithGstreamer(path);
  ASSERT_TRUE(demuxed.ok) << demuxed.output;
  EXPECT_EQ(demuxed.mediaType, codec.gstreamerType);
  EXPECT_EQ(demuxed.width, width);
  EXPECT_EQ(demuxed.height, height);
  EXPECT_EQ(demuxed.buffers, frames);
}

// The parameter is a friendly name, not an entry pointer; the empty one turns into null, which
// records uncompressed.
class EachCompressor : public ::testing::TestWithParam<std::string> {
 protected:
  const CompressorEntry* compressor() const {
    return GetParam().empty() ? nullptr : findCompressor(GetParam());
  }
};

TEST_P(EachCompressor, SyntheticCameraRecordingHasItsDurationAndFrames) {
  const CompressorEntry* compressor = this->compressor();
  const std::string path = (test::scratchDir("avi") / "clip.avi").string();
  struct Notified {
    int message = 0;
    std::vector<char> fileAtEvent;
    std::string path;
  } notified{0, {}, path};
  // A lambda without captures converts to a plain function pointer, so its state travels through
  // the user pointer. It reads the whole file while the callback runs, for comparison with the
  // file as it is afterwards.
  const CaptureNotify notify{[](void* user, int message) {
                               auto* n = static_cast<Notified*>(user);
                               n->message = message;
                               std::ifstream in(n->path, std::ios::binary);
                               n->fileAtEvent.assign(std::istreambuf_iterator<char>(in), {});
                             },
                             &notified};

  // 1.5 s at 10 frames per second: frames at 0, 100, ... 1400 ms.
  TestGraph t("sizes=160x120,320x240;fps=10;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 1500, compressor, 160, 120, &notify), 1);
  EXPECT_EQ(t.awaitEvent(), 1);
  // Fetching the event consumed it, so a second query finds nothing.
  EXPECT_EQ(t.graph->checkEvent(), 0);  // reported once

  // The file was complete when the end was reported.
  EXPECT_EQ(notified.message, 1234);
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> final{std::istreambuf_iterator<char>(in), {}};
  // Had an index or a header field been written after the notification, the two copies would
  // differ.
  EXPECT_EQ(notified.fileAtEvent, final);

  // 1.5 s at 10 frames per second is 15 frames, and the smaller of the two offered sizes was asked
  // for.
  expectReadBack(path, compressor, 160, 120, 15, 1.5);
}

TEST_P(EachCompressor, ClipCameraRecording) {
  const CompressorEntry* compressor = this->compressor();
  const std::string path = (test::scratchDir("avi") / "tree.avi").string();
  TestGraph t("1");
  // 1 s of the 15 frames-per-second clip.
  ASSERT_EQ(record(t, "clip:tree", path, 1000, compressor), 1);
  EXPECT_EQ(t.awaitEvent(), 1);
  // The request was for 160 x 120, but the clip keeps its own 320 x 240.
  expectReadBack(path, compressor, 320, 240, 15, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Listed, EachCompressor, ::testing::ValuesIn(compressorsAndNone()),
                         [](const auto& info) { return testNameOf(info.param); });

TEST(Recording, UncompressedRowsKeepTheirPixelsAtOddWidths) {
  // 162 pixels: 486 bytes a row, stored padded to 488 as in any DIB.
  const std::string path = (test::scratchDir("avi") / "raw.avi").string();
  // With motion off the red square stays in the top left corner, and rgb24 avoids the rounding of
  // a YUV conversion, so the pixels can be compared exactly.
  TestGraph t("sizes=162x122;fps=10;motion=0;format=rgb24;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 300, nullptr, 162, 122), 1);
  ASSERT_EQ(t.awaitEvent(), 1);
  expectReadBack(path, nullptr, 162, 122, 3, 0.3);

  // FFmpeg decodes the top-left pixel red and the top-right one grey.
  const std::string raw = path + ".rgb";
  // One frame is decoded to packed RGB, top row first and without padding, which gives the byte
  // offsets used below.
  const std::string command = "ffmpeg -v error -y -i '" + path +
                              "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  const std::vector<uint8_t> rgb{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(rgb.size(), size_t(162 * 122 * 3));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{255, 0, 0}));
  // The last pixel of the first row occupies bytes 483 to 485. Reading it as grey shows that the
  // row ends where it should.
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 161 * 3, rgb.begin() + 162 * 3),
            (std::vector<uint8_t>{64, 64, 64}));
  const size_t bottomLeft = size_t(121) * 162 * 3;
  // The last row starts at 121 * 486 = 58,806. In a picture stored upside down the red square
  // would appear here.
  EXPECT_EQ(rgb[bottomLeft], 64);
}

// An empty name counts as an unknown compressor; only a null one means uncompressed. The same
// graph serves all attempts, so a refusal must also leave it fit for the next request.
TEST(Recording, UnknownCompressorFailsAndWritesNoFile) {
  const fs::path path = test::scratchDir("avi") / "none.avi";
  TestGraph t("sizes=160x120;realtime=0");
  for (const char* name : {"No Such Codec", "", "motion jpeg", "Cinepak"}) {
    int width = 160, height = 120;
    EXPECT_EQ(t.graph->motionCapture(nullptr, path.c_str(), 1000, kCustom, &width, &height, -1,
                                     name, 0, -1, -1, nullptr, 0, 0, 0, 0, nullptr, 0),
              0)
        << name;
    EXPECT_FALSE(fs::exists(path)) << name;
    EXPECT_EQ(t.graph->checkEvent(), 0);
  }
}

TEST(Recording, RefusedRequestsLeaveNoFile) {
  const fs::path dir = test::scratchDir("avi");
  TestGraph t("sizes=161x121;format=rgb24;realtime=0");
  int width = 0, height = 0;
  const auto attempt = [&](const char* device, const fs::path& path, int durationMs,
                           const char* compressor) {
    // Resolution code 0 takes the camera's current format, here the odd 161 x 121 that the H.264
    // case relies on.
    return t.graph->motionCapture(device, path.c_str(), durationMs, 0, &width, &height, -1,
                                  compressor, 0, -1, -1, nullptr, 0, 0, 0, 0, nullptr, 0);
  };
  EXPECT_EQ(attempt("no-such-camera", dir / "a.avi", 1000, nullptr), 0);
  EXPECT_EQ(attempt(nullptr, dir / "b.avi", 0, nullptr), 0);
  EXPECT_EQ(attempt(nullptr, dir / "c.avi", -5, nullptr), 0);
  // The folder does not exist, so the output file cannot be created.
  EXPECT_EQ(attempt(nullptr, dir / "missing" / "d.avi", 1000, nullptr), 0);
  // 4:2:0 cannot hold 161 x 121.
  EXPECT_EQ(attempt(nullptr, dir / "e.avi", 1000, "H.264"), 0);
  // Looking at the folder instead of single paths also catches leftovers under other names.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(Recording, EarlyStopLeavesAValidFile) {
  // A one-minute recording whose camera gives 12 frames and then waits; stopped there.
  const std::string path = (test::scratchDir("avi") / "early.avi").string();
  const CompressorEntry* mpeg4 = findCompressor("MPEG-4 Visual");
  ASSERT_NE(mpeg4, nullptr);
  TestGraph t("sizes=160x120;fps=10;stall=12;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 60000, mpeg4), 1);
  // Waiting until the camera has run dry fixes the number of recorded frames at 12; an earlier
  // stop would make it depend on thread timing.
  ASSERT_TRUE(t.awaitStall());
  t.graph->stop();
  EXPECT_EQ(t.graph->recording()->outcome(), RecordingSession::Outcome::Stopped);
  EXPECT_EQ(t.graph->checkEvent(), 0);  // stopped is not completed
  // The length follows from the frames written, 12 at 10 per second, not from the minute asked
  // for.
  expectReadBack(path, mpeg4, 160, 120, 12, 1.2);
  t.graph->resetDevice();
}

// The stall limit is 5000 ms without a frame. Virtual time tests it exactly: nothing is reported
// after 4999 ms, and the failure comes with one more.
TEST(Recording, SilentCameraFailsTheRecordingAfterTheStallLimit) {
  const std::string path = (test::scratchDir("avi") / "stall.avi").string();
  TestGraph t("sizes=160x120;fps=10;stall=5;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 60000, findCompressor("Motion JPEG")), 1);
  ASSERT_TRUE(t.awaitStall());
  EXPECT_EQ(t.graph->checkEvent(), 0);
  t.clock->advanceMs(4999);
  EXPECT_EQ(t.graph->checkEvent(), 0);
  t.clock->advanceMs(1);
  EXPECT_EQ(t.awaitEvent(), -1);
  EXPECT_EQ(t.graph->checkEvent(), 0);
  // What was recorded is kept.
  expectReadBack(path, findCompressor("Motion JPEG"), 160, 120, 5, 0.5);
}

TEST(Recording, LostCameraFailsTheRecording) {
  const std::string path = (test::scratchDir("avi") / "lost.avi").string();
  TestGraph t("sizes=160x120;fps=10;lost=7;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 60000, nullptr), 1);
  // The clock is never advanced here, so a lost camera has to be reported without waiting for the
  // stall limit.
  EXPECT_EQ(t.awaitEvent(), -1);
  // The seven frames delivered before the loss make a readable file of 0.7 s.
  expectReadBack(path, nullptr, 160, 120, 7, 0.7);
}

// A file on a disk that fills up after `limit` bytes.
class FillingDisk final : public OutputFile {
 public:
  // Takes ownership of the real file and passes calls through to it, except for writes that would
  // go beyond the limit.
  FillingDisk(std::unique_ptr<OutputFile> file, int64_t limit)
      : m_file(std::move(file)), m_limit(limit) {}
  int write(const uint8_t* data, int size) override {
    // Seeking by zero from the current position tells where the write would land. Since the check
    // uses position and not a running total, rewriting earlier bytes, such as a header, still
    // works on a full disk.
    const int64_t position = m_file->seek(0, SEEK_CUR);
    // A write that does not fit is refused whole: three frames make 172,800 bytes, and a fourth of
    // 57,600 would pass 200,000.
    if (position + size > m_limit) return ENOSPC;
    return m_file->write(data, size);
  }
  int64_t seek(int64_t offset, int whence) override { return m_file->seek(offset, whence); }
  int64_t size() override { return m_file->size(); }
  int close() override { return m_file->close(); }

 private:
  std::unique_ptr<OutputFile> m_file;
  int64_t m_limit;
};

TEST(Recording, FullDiskFailsTheRecording) {
  const std::string path = (test::scratchDir("avi") / "full.avi").string();
  int notified = 0;
  const CaptureNotify notify{[](void* user, int) { ++*static_cast<int*>(user); }, &notified};
  // Uncompressed 160 x 120 frames take 57,600 bytes: the disk is full within a few frames.
  TestGraph t("sizes=160x120;fps=10;realtime=0",
              [](const std::string& file, std::string& error) -> std::unique_ptr<OutputFile> {
                // The real file is made first, so a failure to create it is reported the usual way
                // through error.
                auto real = createOutputFile(file, error);
                if (!real) return nullptr;
                return std::make_unique<FillingDisk>(std::move(real), 200000);
              });
  ASSERT_EQ(record(t, nullptr, path, 60000, nullptr, 160, 120, &notify), 1);
  EXPECT_EQ(t.awaitEvent(), -1);
  // A failed recording notifies the caller too, and exactly once.
  EXPECT_EQ(notified, 1);
  EXPECT_LE(fs::file_size(path), 200000u);
}

// Checks that the callback may reset the very device whose recording is just ending, without a
// deadlock.
TEST(Recording, ResetFromTheEndOfRecordingCallback) {
  const std::string path = (test::scratchDir("avi") / "reset_in_callback.avi").string();
  TestGraph t("sizes=160x120;fps=10;realtime=0");
  struct Context {
    TestGraph* graph;
    std::promise<void> notified;
  } context{&t, {}};
  const CaptureNotify notify{[](void* user, int) {
                               auto* c = static_cast<Context*>(user);
                               c->graph->graph->resetDevice();
                               // Set after the reset has returned, so the test goes on only when
                               // the reset inside the callback is complete.
                               c->notified.set_value();
                             },
                             &context};
  ASSERT_EQ(record(t, nullptr, path, 300, nullptr, 160, 120, &notify), 1);
  context.notified.get_future().wait();
  t.graph->resetDevice();  // releases the session the callback let go
  EXPECT_GT(fs::file_size(path), 0u);
}

TEST(Recording, PreviewSeesEveryRecordedFrame) {
  const std::string path = (test::scratchDir("avi") / "preview.avi").string();
  int frames = 0;
  const CapturePreview preview{[](void* user, const CapturePreviewFrame* frame) {
                                 // Frames with a wrong width or stride are not counted, so the
                                 // total at the end checks the layout as well: 160 * 3 = 480 bytes
                                 // a row.
                                 if (frame->width == 160 && frame->stride == 480) {
                                   ++*static_cast<int*>(user);
                                 }
                               },
                               &frames};
  TestGraph t("sizes=160x120;fps=10;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 1000, findCompressor("Motion JPEG"), 160, 120, nullptr,
                   &preview),
            1);
  EXPECT_EQ(t.awaitEvent(), 1);
  // One second at 10 frames per second, with none skipped for the preview.
  EXPECT_EQ(frames, 10);
}

TEST(Recording, NextOpeningEndsTheRecordingWithAValidFile) {
  const std::string path = (test::scratchDir("avi") / "reopen.avi").string();
  TestGraph t("sizes=160x120;fps=10;stall=4;realtime=0");
  ASSERT_EQ(record(t, nullptr, path, 60000, nullptr), 1);
  ASSERT_TRUE(t.awaitStall());
  int width = 0, height = 0;
  // Opening another camera has to close the running recording first. Like a stop, this reports no
  // event, yet the four frames must be readable.
  ASSERT_EQ(t.graph->getDevice("clip:tree", 0, &width, &height, -1, nullptr, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(t.graph->checkEvent(), 0);
  expectReadBack(path, nullptr, 160, 120, 4, 0.4);
}

}  // namespace
}  // namespace vidgrab
