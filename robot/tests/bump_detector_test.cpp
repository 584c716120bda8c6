// The collision detector on real webcam frames (the clip camera of the capture library reads
// testdata/video/tree.avi, a still webcam looking at a tree through a window, leaves moving in
// the wind: what the camera sees when the robot is stuck while its wheels turn) and on made-up
// frames.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FfmpegSource.h"
#include "FrameConverter.h"
#include "FrameLayout.h"
#include "robot/bump_detector.h"

namespace orvo::robot {
namespace {

// A textured picture, moved `shift` pixels to the left.
std::vector<std::uint8_t> Texture(int width, int height, int stride, int shift) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int u = c + shift;
      const std::uint8_t value = ((u / 8 + r / 8) % 2 != 0 ? 200 : 40) +
                                 static_cast<std::uint8_t>((u * 7 + r * 13) % 11);
      for (int k = 0; k < 3; ++k) pixels[static_cast<std::size_t>(r) * stride + c * 3 + k] = value;
    }
  }
  return pixels;
}

vision::FrameView View(std::vector<std::uint8_t>& pixels, int width, int height, int stride) {
  return {pixels.data(), width, height, stride};
}

class BumpDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_detector.SetWheelSource([this](double* l, double* r) {
      *l = m_left;
      *r = m_right;
    });
    m_detector.SetEnabled(true);
  }
  BumpDetector m_detector;
  double m_left = 20.0;
  double m_right = 20.0;
};

TEST_F(BumpDetectorTest, StillWebcamSceneCountsAsStuck) {
  std::string error;
  auto clip = vidgrab::FfmpegSource::openClip(std::string(ORVO_TESTDATA_DIR) + "/video/tree.avi",
                                              false, vidgrab::steadyClock(), error);
  ASSERT_TRUE(clip) << error;
  const int width = clip->format().width;
  const int height = clip->format().height;
  const vidgrab::FrameLayout layout = vidgrab::paddedLayout(width, height);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(layout.bytes()));
  vidgrab::FrameConverter converter;
  constexpr int kFrames = 444;
  int collisions = 0;
  int compared = 0;
  int below = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    vidgrab::SourceFrame source;
    ASSERT_EQ(clip->read(source, error), vidgrab::ReadResult::Frame) << error;
    ASSERT_TRUE(converter.toBottomUpBgr(*source.frame, pixels.data(), layout, false));
    m_detector.AddFrame(View(pixels, width, height, layout.stride));
    const int before = m_detector.FrameCount();
    if (m_detector.Detect()) collisions += 1;
    if (before >= BumpDetector::kHistory) {
      compared += 1;
      if (m_detector.LastDifference() < BumpDetector::kDefaultThreshold) below += 1;
    }
  }
  // The "stuck" counts (edge pixels of the newest frame with no edge nearby four frames
  // earlier) fall below the threshold in well over a third of the comparisons although the
  // leaves move (71 of 158 when written); each such count is a collision, and each collision
  // needs five new frames.
  ASSERT_GT(compared, 0);
  EXPECT_GT(below * 3, compared) << below << " of " << compared;
  EXPECT_EQ(collisions, below);
  EXPECT_LE(collisions, kFrames / BumpDetector::kHistory);
}

TEST_F(BumpDetectorTest, AStillPictureWhileMovingIsACollisionOncePerFiveFrames) {
  const int width = 160, height = 120, stride = vision::FrameView::PaddedStride(160);
  std::vector<std::uint8_t> still = Texture(width, height, stride, 0);
  for (int i = 0; i < 4; ++i) {
    m_detector.AddFrame(View(still, width, height, stride));
    EXPECT_FALSE(m_detector.Detect()) << i;
  }
  m_detector.AddFrame(View(still, width, height, stride));
  EXPECT_TRUE(m_detector.Detect());
  EXPECT_EQ(m_detector.LastDifference(), 0);
  EXPECT_FALSE(m_detector.Detect());
  for (int i = 0; i < 4; ++i) m_detector.AddFrame(View(still, width, height, stride));
  EXPECT_FALSE(m_detector.Detect());
  m_detector.AddFrame(View(still, width, height, stride));
  EXPECT_TRUE(m_detector.Detect());
}

TEST_F(BumpDetectorTest, FramesThatAreNotUsed) {
  const int width = 160, height = 120, stride = vision::FrameView::PaddedStride(160);
  std::vector<std::uint8_t> still = Texture(width, height, stride, 0);
  // Standing wheels.
  m_left = m_right = 0.0;
  for (int i = 0; i < 6; ++i) m_detector.AddFrame(View(still, width, height, stride));
  EXPECT_EQ(m_detector.FrameCount(), 0);
  // A dark picture: every pixel would be an edge and every two frames would match.
  m_left = -5.0;
  std::vector<std::uint8_t> dark(static_cast<std::size_t>(stride) * height, 3);
  for (int i = 0; i < 6; ++i) m_detector.AddFrame(View(dark, width, height, stride));
  EXPECT_EQ(m_detector.FrameCount(), 0);
  EXPECT_FALSE(m_detector.Detect());
  // A threshold of 0 never reports.
  m_detector.SetThreshold(0.0);
  for (int i = 0; i < 6; ++i) m_detector.AddFrame(View(still, width, height, stride));
  EXPECT_FALSE(m_detector.Detect());
}

TEST_F(BumpDetectorTest, AMovingPictureIsNoCollisionAndAResizeRestartsTheRing) {
  const int width = 160, height = 120, stride = vision::FrameView::PaddedStride(160);
  for (int i = 0; i < 20; ++i) {
    std::vector<std::uint8_t> frame = Texture(width, height, stride, i * 3);
    m_detector.AddFrame(View(frame, width, height, stride));
    EXPECT_FALSE(m_detector.Detect()) << i;
  }
  // Another size: the ring starts again, so four still frames of it are not enough.
  const int w2 = 96, h2 = 64, s2 = vision::FrameView::PaddedStride(96);
  std::vector<std::uint8_t> small = Texture(w2, h2, s2, 0);
  for (int i = 0; i < 4; ++i) m_detector.AddFrame(View(small, w2, h2, s2));
  EXPECT_FALSE(m_detector.Detect());
  m_detector.AddFrame(View(small, w2, h2, s2));
  EXPECT_TRUE(m_detector.Detect());
}

}  // namespace
}  // namespace orvo::robot
