// Opening cameras and grabbing single frames, against the synthetic and clip cameras on virtual
// time.

#include "capture/tests/capture_test_support.h"

#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>

namespace vidgrab {
namespace {

using test::Bgr;
using test::TestGraph;

// The resolution code that makes getDevice use the width and height passed in.
constexpr int kCustom = 7;

// The fill byte is not zero, so bytes left unwritten can be told from padding that was cleared.
std::vector<uint8_t> frameBuffer(int width, int height, bool padded, uint8_t fill = 0xAB) {
  const FrameLayout layout = padded ? paddedLayout(width, height) : packedLayout(width, height);
  return std::vector<uint8_t>(size_t(layout.bytes()), fill);
}

// The graph is given no layout, just the byte count, which has to match the padded or the packed
// size of the open camera.
int grab(TestGraph& t, std::vector<uint8_t>& buffer, unsigned timeoutMs = 1000) {
  return t.graph->doCapture(timeoutMs, buffer.data(), long(buffer.size()));
}

// A size that is not offered is replaced by the closest one: 100 x 100 opens as 160 x 120. The
// unknown code 42 acts like 0 and keeps the current format, here the first size in the list.
TEST(StillFrame, CustomSizeSnapsToTheNearestOfferedSize) {
  const struct {
    int resolution, width, height, expectedWidth, expectedHeight;
  } cases[] = {
      {kCustom, 100, 100, 160, 120}, {kCustom, 300, 200, 320, 240},
      {kCustom, 640, 480, 640, 480}, {1, 0, 0, 640, 480},
      {5, 0, 0, 160, 120},           {0, 0, 0, 320, 240},  // the camera's current format
      {42, 0, 0, 320, 240},
  };
  TestGraph t("sizes=320x240,160x120,640x480;realtime=0");
  for (const auto& c : cases) {
    int width = c.width;
    int height = c.height;
    // Width and height are both input and output: they come back as the size really opened. Each
    // pass reopens the camera on the same graph without a reset in between.
    ASSERT_EQ(t.graph->getDevice("synthetic:0", c.resolution, &width, &height, 10, nullptr, 0, 0,
                                 0, 0, 0),
              1);
    EXPECT_EQ(width, c.expectedWidth) << "resolution " << c.resolution;
    EXPECT_EQ(height, c.expectedHeight) << "resolution " << c.resolution;
    auto buffer = frameBuffer(width, height, true);
    EXPECT_EQ(grab(t, buffer), 1);
  }
}

TEST(StillFrame, UnknownDeviceFails) {
  TestGraph t("realtime=0");
  int width = 0, height = 0;
  EXPECT_EQ(t.graph->getDevice("no-such-camera", 5, &width, &height, 10, nullptr, 0, 0, 0, 0, 0),
            0);
  // A failed opening leaves the caller's size as it was.
  EXPECT_EQ(width, 0);
}

TEST(StillFrame, DeviceThatCannotBeOpenedIsReported) {
  const auto dir = test::scratchDir("dev");
  const std::string notADevice = (dir / "video0").string();
  std::ofstream(notADevice) << "not a camera";
  // One path does not exist and the other is an ordinary text file; in both cases the error must
  // name the path.
  for (const std::string& path : {std::string("/nonexistent/video0"), notADevice}) {
    std::string error;
    EXPECT_EQ(FfmpegSource::openDevice(path, OpenRequest{160, 120, 10}, steadyClock(), error),
              nullptr)
        << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST(StillFrame, StalledCameraTimesOutWithTheBufferUntouched) {
  // The camera delivers two frames, then nothing.
  TestGraph t("sizes=160x120;stall=2;realtime=0");
  int width = 0, height = 0;
  ASSERT_EQ(t.graph->getDevice(nullptr, 0, &width, &height, -1, nullptr, 0, 0, 0, 0, 0), 1);
  auto buffer = frameBuffer(width, height, true);
  // These two grabs use up the frames the camera has, so the third has to wait.
  ASSERT_EQ(grab(t, buffer), 1);
  ASSERT_EQ(grab(t, buffer), 1);

  std::fill(buffer.begin(), buffer.end(), 0xAB);
  const auto untouched = buffer;
  // The grab blocks on the virtual clock, which this thread must advance, so it runs on a thread
  // of its own.
  auto result = std::async(std::launch::async, [&] { return grab(t, buffer, 1000); });
  // Time may move only once the grab is waiting. If it moved earlier, the grab could set its
  // deadline from the later time and never reach it.
  ASSERT_TRUE(t.clock->awaitWaiter());
  t.clock->advanceMs(999);
  // The 20 ms are real time, a short chance for a grab that gives up too early to show itself.
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  t.clock->advanceMs(1);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  // Comparing the whole buffer shows that a time-out writes not even part of a frame.
  EXPECT_EQ(buffer, untouched);
  EXPECT_TRUE(t.catalog->lastSynthetic->stalled());
}

// No camera was ever opened, yet the grab waits out its time limit instead of failing at once.
TEST(StillFrame, NoCameraTimesOut) {
  TestGraph t("realtime=0");
  std::vector<uint8_t> buffer(160 * 120 * 3, 0xAB);
  auto result = std::async(std::launch::async, [&] { return grab(t, buffer, 500); });
  ASSERT_TRUE(t.clock->awaitWaiter());
  t.clock->advanceMs(500);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
}

TEST(StillFrame, SizeMismatchFailsAtOnceWithTheBufferUnchanged) {
  TestGraph t("sizes=160x120;realtime=0");
  int width = 0, height = 0;
  ASSERT_EQ(t.graph->getDevice(nullptr, 0, &width, &height, -1, nullptr, 0, 0, 0, 0, 0), 1);
  // At width 160 padded and packed rows are the same, so 57,600 bytes is the one size that fits;
  // these are one byte short, four too many, a larger picture and a single byte.
  for (long size : {160L * 120 * 3 - 1, 160L * 120 * 3 + 4, 320L * 240 * 3, 1L}) {
    std::vector<uint8_t> buffer(size_t(size), 0x5A);
    const auto unchanged = buffer;
    // The virtual clock never moves: a return proves no time-out was waited for.
    auto result = std::async(std::launch::async, [&] { return grab(t, buffer, 1000); });
    // The 20 s of real time only keep a hanging grab from blocking the test run.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << size;
    EXPECT_EQ(result.get(), 0) << size;
    EXPECT_EQ(buffer, unchanged) << size;
  }
}

// The red square at the top left of the picture arrives in the last rows of the buffer, as
// bytes B, G, R; the grey background everywhere else.
class Orientation : public ::testing::TestWithParam<const char*> {};

TEST_P(Orientation, RedSquareAtTopLeftEndsUpInTheLastRowsAsBgr) {
  const std::string format = GetParam();
  TestGraph t("sizes=160x120;motion=0;realtime=0;format=" + format);
  // RGB sources must come through exactly; the YUV formats lose a little to rounding, so each
  // channel may be off by 6.
  const int tolerance = format == "rgb24" || format == "bgr24" ? 0 : 6;
  for (int flip : {0, 1}) {
    int width = 0, height = 0;
    ASSERT_EQ(t.graph->getDevice(nullptr, 0, &width, &height, -1, nullptr, 0, 0, 0, 0, flip), 1);
    auto buffer = frameBuffer(width, height, true);
    ASSERT_EQ(grab(t, buffer), 1);
    const int stride = paddedLayout(width, height).stride;
    // The square is 30 x 30 (a quarter of the height); look well inside and outside it.
    const int squareX = flip ? width - 15 : 15;
    // Flip mirrors left and right: on the 160-pixel row the square's sample point moves from x =
    // 15 to 145. The rows keep their order.
    const int otherX = flip ? 15 : width - 15;
    const Bgr red{0, 0, 255}, grey{64, 64, 64};
    EXPECT_TRUE(test::near(test::pixelAt(buffer, height, stride, squareX, 15), red, tolerance))
        << format << " flip " << flip;
    EXPECT_TRUE(test::near(test::pixelAt(buffer, height, stride, otherX, 15), grey, tolerance));
    EXPECT_TRUE(test::near(test::pixelAt(buffer, height, stride, squareX, 100), grey, tolerance));
    // Byte order in memory: the last row holds the top of the picture.
    const uint8_t* topRow = buffer.data() + size_t(height - 1) * stride + size_t(squareX) * 3;
    // Byte 0 is blue and byte 2 is red, checked in raw memory so that the result does not rest on
    // pixelAt.
    EXPECT_LE(topRow[0], tolerance);
    EXPECT_GE(topRow[2], 255 - tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Orientation,
                         ::testing::Values("yuyv422", "yuv420p", "rgb24", "bgr24"));

// Covers padding of one, two and three bytes as well as none, and a picture of a single pixel.
TEST(StillFrame, WidthsThatAreNotMultiplesOfFour) {
  const struct {
    const char* format;
    int width, height;
  } cases[] = {{"rgb24", 161, 121}, {"bgr24", 163, 90}, {"yuyv422", 162, 120},
               {"yuyv422", 166, 100}, {"rgb24", 1, 1}, {"yuyv422", 320, 240}};
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    TestGraph t("motion=0;realtime=0;format=" + std::string(c.format) + ";sizes=" + size);
    int width = c.width, height = c.height;
    // The camera offers just the size asked for, so no snapping can replace an awkward width with
    // an easier one.
    ASSERT_EQ(t.graph->getDevice(nullptr, kCustom, &width, &height, -1, nullptr, 0, 0, 0, 0, 0),
              1);
    ASSERT_EQ(width, c.width);
    const int tolerance = std::string(c.format) == "yuyv422" ? 6 : 0;
    std::vector<uint8_t> first;
    // The square does not move, so two grabs in a row show the same picture and differ only in
    // their row layout.
    for (bool padded : {true, false}) {
      SCOPED_TRACE(size + (padded ? " padded" : " packed") + " " + c.format);
      auto buffer = frameBuffer(width, height, padded);
      ASSERT_EQ(grab(t, buffer), 1);
      const FrameLayout layout = padded ? paddedLayout(width, height) : packedLayout(width, height);
      // Every row: the square's colour at its left edge, grey at its right end (the square is a
      // quarter of the smaller side), zeros in the padding.
      const int side = std::max(2, std::min(width, height) / 4) & ~1;
      // The square's side is rounded down to an even number: 166 x 100 gives 25, so 24. For 1 x 1
      // the minimum of 2 applies, and the only pixel is red.
      for (int y = 0; y < height; ++y) {
        const Bgr left = test::pixelAt(buffer, height, layout.stride, 0, y);
        const Bgr right = test::pixelAt(buffer, height, layout.stride, width - 1, y);
        const bool inSquare = y < side;
        EXPECT_TRUE(test::near(left, inSquare ? Bgr{0, 0, 255} : Bgr{64, 64, 64}, tolerance))
            << "row " << y;
        // In the 1 x 1 picture the right end lies inside the square, so there is no grey pixel to
        // check.
        if (width > side) {
          EXPECT_TRUE(test::near(right, Bgr{64, 64, 64}, tolerance)) << "row " << y;
        }
        const uint8_t* row = buffer.data() + size_t(height - 1 - y) * layout.stride;
        // At width 161 this checks byte 483 alone. The buffer was filled with 0xAB, so a zero
        // there must have been written. Packed rows have no padding and skip the loop.
        for (int p = width * 3; p < layout.stride; ++p) ASSERT_EQ(row[p], 0) << "row " << y;
      }
      // Both layouts carry the same pixels.
      std::vector<uint8_t> pixels;
      for (int y = 0; y < height; ++y) {
        const uint8_t* row = buffer.data() + size_t(y) * layout.stride;
        pixels.insert(pixels.end(), row, row + width * 3);
      }
      // The padded pass runs first and stores its pixels; the packed pass is compared with them.
      if (first.empty()) {
        first = pixels;
      } else {
        EXPECT_EQ(pixels, first);
      }
    }
  }
}

TEST(StillFrame, ClipCameraDeliversTheFileFrameByFrame) {
  TestGraph t("1");
  int width = 0, height = 0;
  ASSERT_EQ(t.graph->getDevice("clip:tree", kCustom, &width, &height, 10, nullptr, 0, 0, 0, 0, 0),
            1);
  EXPECT_EQ(width, 320);  // the clip's own size, whatever was asked for
  EXPECT_EQ(height, 240);
  auto buffer = frameBuffer(width, height, true);
  ASSERT_EQ(grab(t, buffer), 1);

  // The first frame as FFmpeg's own tool decodes it, turned bottom-up.
  const auto dir = test::scratchDir("reference");
  const std::string reference = (dir / "frame0.bgr").string();
  // The vertical flip matches the bottom-up order of the buffer. At 320 pixels a row takes 960
  // bytes, a multiple of four, so the tool's packed output can be compared byte for byte.
  const std::string command = "ffmpeg -v error -y -i '" + test::kClipPath +
                              "' -frames:v 1 -vf vflip -f rawvideo -pix_fmt bgr24 '" + reference +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(reference, std::ios::binary);
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(buffer, expected);
}

TEST(StillFrame, ClipCameraLoops) {
  // 444 frames at 15 fps; past the end the clip starts again with later time stamps.
  std::string error;
  auto clip = FfmpegSource::openClip(test::kClipPath, false, steadyClock(), error);
  ASSERT_TRUE(clip) << error;
  FrameConverter converter;
  const FrameLayout layout = paddedLayout(320, 240);
  std::vector<uint8_t> first(size_t(layout.bytes())), later(first.size());
  int64_t lastUs = -1;
  int frames = 0;
  for (; frames < 460; ++frames) {
    SourceFrame frame;
    ASSERT_EQ(clip->read(frame, error), ReadResult::Frame) << error;
    // Time has to grow strictly, also where the clip starts over.
    ASSERT_GT(frame.timeUs, lastUs);
    lastUs = frame.timeUs;
    if (frames == 0) converter.toBottomUpBgr(*frame.frame, first.data(), layout, false);
    // Counting from 0, frame 444 is the first of the second pass. It must show the picture of
    // frame 0 but carry the time 29,600,000 us, as if the clip had gone on.
    if (frames == 444) {
      converter.toBottomUpBgr(*frame.frame, later.data(), layout, false);
      EXPECT_EQ(frame.timeUs, 444 * 1000000LL / 15);
    }
  }
  EXPECT_EQ(later, first);
}

TEST(StillFrame, PreviewGetsFramesAndTheRectangle) {
  struct Seen {
    int frames = 0;
    CapturePreviewFrame last{};
  } seen;
  const CapturePreview preview{[](void* user, const CapturePreviewFrame* frame) {
                                 auto* s = static_cast<Seen*>(user);
                                 ++s->frames;
                                 s->last = *frame;
                               },
                               &seen};
  TestGraph t("sizes=160x120;realtime=0");
  int width = 0, height = 0;
  ASSERT_EQ(t.graph->getDevice(nullptr, 0, &width, &height, -1, &preview, 10, 20, 0, 0, 0), 1);
  auto buffer = frameBuffer(width, height, true);
  ASSERT_EQ(grab(t, buffer), 1);
  // A grab hands its frame to the preview once, before doCapture returns.
  EXPECT_EQ(seen.frames, 1);
  EXPECT_EQ(seen.last.left, 10);
  EXPECT_EQ(seen.last.top, 20);
  EXPECT_EQ(seen.last.previewWidth, 160);  // 0: the frame's own size
  EXPECT_EQ(seen.last.stride, 480);
  // The new position and size apply from the next frame on, without reopening the camera.
  t.graph->movePreviewWindow(1, 2, 30, 40);
  ASSERT_EQ(grab(t, buffer), 1);
  EXPECT_EQ(seen.frames, 2);
  EXPECT_EQ(seen.last.left, 1);
  EXPECT_EQ(seen.last.previewWidth, 30);
  EXPECT_EQ(seen.last.previewHeight, 40);
  t.graph->resetDevice();
}

TEST(StillFrame, LiveCameraPacedByTheClock) {
  // A live camera at 10 frames per second: a frame comes each time the clock passes 100 ms.
  TestGraph t("sizes=160x120;fps=10;realtime=1");
  int width = 0, height = 0;
  ASSERT_EQ(t.graph->getDevice(nullptr, 0, &width, &height, -1, nullptr, 0, 0, 0, 0, 0), 1);
  auto buffer = frameBuffer(width, height, true);
  for (int i = 0; i < 3; ++i) {
    auto result = std::async(std::launch::async, [&] { return grab(t, buffer, 1000); });
    // Both the camera (waiting for its next frame) and the caller wait on the clock.
    for (int spin = 0; spin < 20000 && t.clock->waiters() < 2 &&
                       result.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
         ++spin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The step is one frame interval and far below the 1000 ms limit, so the result 1 comes from a
    // frame delivered on time.
    t.clock->advanceMs(100);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(result.get(), 1);
  }
  t.graph->resetDevice();
}

}  // namespace
}  // namespace vidgrab
