// The colour blob finder on synthetic frames: the sensitivity cut, one-row lines, the largest
// box with ties, flipped rows, padded rows and the per-target minimum size.
#include <vector>

#include <gtest/gtest.h>

#include "vision/color_blob_finder.h"
#include "vision/testing/synthetic_frame.h"

namespace orvo::vision {
namespace {

using testing::Bgr;
using testing::SyntheticFrame;

constexpr Bgr kRed = {0, 0, 255};
constexpr Bgr kGrey = {128, 128, 128};

// A frame's stored rows y0 .. y1 - 1 (row 0 stored first, the bottom of the picture).
void FillStored(SyntheticFrame& frame, int x0, int y0, int x1, int y1, Bgr color) {
  frame.FillRect(x0, frame.Height() - y1, x1, frame.Height() - y0, color);
}

class ColorBlobFinderTest : public ::testing::Test {
 protected:
  void SetUp() override { m_finder.SetColor(MakeColorRef(255, 0, 0)); }
  ColorBlobFinder m_finder;
};

TEST_F(ColorBlobFinderTest, TargetChromaOfRed) {
  EXPECT_NEAR(m_finder.TargetCb(), 90.26, 5e-4);
  EXPECT_NEAR(m_finder.TargetCr(), 239.945, 5e-4);
}

TEST_F(ColorBlobFinderTest, SearchesAndTheirResults) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;  // the red rectangle in stored rows; empty: none
    double sensitivity;
    bool found;
    int centreX;  // -1: the output stays untouched
    std::size_t blobs;
  };
  const Case cases[] = {
      {"no segmentation at 0.0", 10, 10, 22, 22, 0.0, false, -1, 0},
      {"no segmentation at 0.01", 10, 10, 22, 22, 0.01, false, -1, 0},
      {"no colour in the frame", 0, 0, 0, 0, 20.0, false, -1, 0},
      {"a one-row line of 150 pixels", 5, 40, 155, 41, 20.0, false, -1, 1},
      {"a 12 x 12 square", 10, 10, 22, 22, 20.0, true, 16, 1},  // mean 15.5 rounds up
      {"a 9 x 9 square is too small", 10, 10, 19, 19, 20.0, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticFrame frame(160, 120, kGrey);
    FillStored(frame, c.x0, c.y0, c.x1, c.y1, kRed);
    int centreX = -1, centreY = -1;
    EXPECT_EQ(m_finder.FindLargest(frame.View(), c.sensitivity, &centreX, &centreY, true),
              c.found);
    EXPECT_EQ(centreX, c.centreX);
    EXPECT_EQ(m_finder.GetBlobs().size(), c.blobs);
  }
  FrameView none;
  int centreX = -1;
  EXPECT_FALSE(m_finder.FindLargest(none, 20.0, &centreX, nullptr, true));
}

TEST_F(ColorBlobFinderTest, TheEarlierOfEqualBoxesWinsAndRowsAreFlipped) {
  SyntheticFrame frame(160, 120, kGrey);
  FillStored(frame, 100, 0, 115, 10, kRed);  // stored rows 0 .. 9: first in the scan
  FillStored(frame, 20, 50, 35, 60, kRed);   // the same box later
  int centreX = -1, centreY = -1;
  ASSERT_TRUE(m_finder.FindLargest(frame.View(), 20.0, &centreX, &centreY, true));
  const auto& blobs = m_finder.GetBlobs();
  ASSERT_EQ(blobs.size(), 2u);
  EXPECT_EQ(blobs[0], (ColorBlob{100, 119, 114, 110, 107, 114}));
  EXPECT_EQ(blobs[1], (ColorBlob{20, 69, 34, 60, 27, 64}));
  EXPECT_EQ(centreX, 107);
  EXPECT_EQ(centreY, 114);
  // Without the flip the rows are the stored ones.
  ASSERT_TRUE(m_finder.FindLargest(frame.View(), 20.0, &centreX, &centreY, false));
  EXPECT_EQ(m_finder.GetBlobs()[0], (ColorBlob{100, 0, 114, 9, 107, 5}));
}

TEST_F(ColorBlobFinderTest, PaddedRowsAreReadAtTheirStride) {
  // 151 pixels a row: 453 bytes padded to 456. Read as packed rows, the square would shear.
  SyntheticFrame frame(151, 40, kGrey);
  frame.FillPadding(0);
  FillStored(frame, 130, 5, 151, 25, kRed);
  int centreX = -1, centreY = -1;
  ASSERT_TRUE(m_finder.FindLargest(frame.View(), 20.0, &centreX, &centreY, false));
  ASSERT_EQ(m_finder.GetBlobs().size(), 1u);
  EXPECT_EQ(m_finder.GetBlobs()[0], (ColorBlob{130, 5, 150, 24, 140, 15}));
}

TEST_F(ColorBlobFinderTest, ThePerTargetMinimumSize) {
  SyntheticFrame frame(80, 60, kGrey);
  FillStored(frame, 10, 10, 17, 17, kRed);  // 49 pixels, box area 36
  int centreX = -1;
  EXPECT_FALSE(m_finder.FindLargest(frame.View(), 20.0, &centreX, nullptr, true));
  EXPECT_TRUE(m_finder.GetBlobs().empty());
  m_finder.SetMinBlobSize(30);
  EXPECT_TRUE(m_finder.FindLargest(frame.View(), 20.0, &centreX, nullptr, true));
  EXPECT_EQ(centreX, 13);
  m_finder.SetMinBlobSize(37);  // kept as a blob (49 pixels), but the box area is 36
  EXPECT_FALSE(m_finder.FindLargest(frame.View(), 20.0, &centreX, nullptr, true));
  EXPECT_EQ(m_finder.GetBlobs().size(), 1u);
}

}  // namespace
}  // namespace orvo::vision
