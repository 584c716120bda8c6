// The motion detector's boundaries: the first frame, the threshold, the pixel count at
// 160 x 120, the restart after a decision, reset, size changes and allocation failure.
#include <gtest/gtest.h>

#include "vision/motion_detector.h"
#include "vision/testing/synthetic_frame.h"

// Lets a request for more memory than the sanitizer's allocator serves return null, as the
// system allocator does, so that the allocation failure path can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace orvo::vision {
namespace {

using testing::Bgr;
using testing::SyntheticFrame;

// A 160 x 120 frame of grey 100 with the first `changed` pixels (in stored order) at `level`.
SyntheticFrame Frame(int changed, std::uint8_t level) {
  SyntheticFrame frame(160, 120, {100, 100, 100});
  for (int i = 0; i < changed; ++i) {
    const int x = i % 160, storedRow = i / 160;
    frame.Set(x, 119 - storedRow, {level, level, level});
  }
  return frame;
}

void Add(MotionDetector& detector, SyntheticFrame frame) {
  FrameView view = frame.View();
  detector.AddFrame(&view);
}

TEST(MotionDetectorTest, FirstFramesAndIdenticalFrames) {
  MotionDetector detector;
  EXPECT_FALSE(detector.Detect());
  Add(detector, Frame(0, 0));
  EXPECT_FALSE(detector.Detect());
  EXPECT_EQ(detector.FrameCount(), 1);
  Add(detector, Frame(0, 0));
  EXPECT_FALSE(detector.Detect());
  EXPECT_EQ(detector.FrameCount(), 2);
  Add(detector, Frame(0, 0));
  EXPECT_EQ(detector.FrameCount(), 3);
}

TEST(MotionDetectorTest, TheThresholdAndTheCountAreStrict) {
  struct Case {
    int changed;
    std::uint8_t level;  // the background is 100; the threshold 50
    bool motion;
  };
  const Case cases[] = {
      {3840, 200, false},  // exactly 0.2 x 19200 pixels
      {3841, 200, true},
      {19200, 150, false},  // a difference equal to the threshold is no change
      {19200, 151, true},
      {19200, 49, true},
  };
  for (const Case& c : cases) {
    MotionDetector detector;
    Add(detector, Frame(0, 0));
    Add(detector, Frame(c.changed, c.level));
    EXPECT_EQ(detector.Detect(), c.motion) << c.changed << " at " << int(c.level);
  }
  // Fraction and threshold as set.
  MotionDetector detector;
  detector.SetThreshold(120);
  detector.SetFraction(0.5);
  Add(detector, Frame(0, 0));
  Add(detector, Frame(19200, 200));
  EXPECT_FALSE(detector.Detect());  // 100 is not above 120
  detector.SetThreshold(99);
  EXPECT_TRUE(detector.Detect());
}

TEST(MotionDetectorTest, ADecisionRestartsTheCount) {
  MotionDetector detector;
  Add(detector, Frame(0, 0));
  Add(detector, Frame(19200, 255));
  EXPECT_TRUE(detector.Detect());
  EXPECT_FALSE(detector.Detect());  // the next motion target, same frame
  Add(detector, Frame(0, 0));
  EXPECT_FALSE(detector.Detect());  // count 1
  Add(detector, Frame(19200, 255));
  EXPECT_TRUE(detector.Detect());  // the last two frames again

  Add(detector, Frame(0, 0));
  Add(detector, Frame(19200, 255));
  detector.ResetFrameCount();
  EXPECT_FALSE(detector.Detect());
  Add(detector, Frame(0, 0));
  EXPECT_FALSE(detector.Detect());
  Add(detector, Frame(19200, 255));
  EXPECT_TRUE(detector.Detect());
}

TEST(MotionDetectorTest, ASizeChangeRestartsWithTheNewFrames) {
  MotionDetector detector;
  Add(detector, Frame(0, 0));
  Add(detector, SyntheticFrame(80, 60, {255, 255, 255}));
  EXPECT_EQ(detector.FrameCount(), 1);
  EXPECT_FALSE(detector.Detect());
  Add(detector, SyntheticFrame(80, 60, {0, 0, 0}));
  EXPECT_TRUE(detector.Detect());
}

TEST(MotionDetectorTest, AFrameThatCannotBeHeldIsDropped) {
  MotionDetector detector;
  Add(detector, Frame(0, 0));
  Add(detector, Frame(19200, 255));
  // 2^38 pixels need 2 TB per grey image: no allocator serves that. The pixels are never read.
  std::vector<std::uint8_t> pixels(16);
  const int side = 1 << 19;
  FrameView huge{pixels.data(), side, side, 3 * side};
  ::testing::internal::CaptureStdout();
  detector.AddFrame(&huge);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ERROR (MotionDetector): couldn't malloc space for I\n");
  EXPECT_FALSE(detector.Detect());
  EXPECT_EQ(detector.FrameCount(), 0);
  // Frames that fit are taken again.
  Add(detector, Frame(0, 0));
  Add(detector, Frame(19200, 255));
  EXPECT_TRUE(detector.Detect());
}

}  // namespace
}  // namespace orvo::vision
