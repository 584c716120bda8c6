// The RGB view: intensity modes, the bottom-up flip at the row stride, thresholds, column free
// ranges and votes.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "vision/rgb_image.h"
#include "vision/testing/synthetic_frame.h"

namespace orvo::vision {
namespace {

using testing::Bgr;
using testing::SyntheticFrame;

// The expected values stand in mode order. For blue 30, green 20, red 10 they are the mean 20,
// then red, green and blue, then red minus the mean of green and blue (10 - 25), then k x (green -
// blue).
TEST(RgbImageTest, IntensityModesOfWhiteAndRed) {
  struct Case {
    Bgr pixel;
    double expected[6];
  };
  const double k = std::sqrt(3.0) / 2.0;
  const Case cases[] = {
      {{255, 255, 255}, {255, 255, 255, 255, 0, 0}},
      {{0, 0, 255}, {85, 255, 0, 0, 255, 0}},
      {{30, 20, 10}, {20, 10, 20, 30, 10 - 25, k * 20 - k * 30}},
  };
  for (const Case& c : cases) {
    SyntheticFrame frame(1, 1, c.pixel);
    RgbImage view(1, 1, frame.Stride());
    view.data = frame.Bytes().data();
    for (int mode = 0; mode < RgbImage::kModes; ++mode) {
      double out = -1;
      view.GetIntensity(mode, &out);
      EXPECT_DOUBLE_EQ(out, c.expected[mode]) << "mode " << mode;
    }
    // The modes just outside the valid range must leave the output untouched, so the preset -1
    // survives.
    for (int mode : {-1, 6}) {
      double out = -1;
      view.GetIntensity(mode, &out);
      EXPECT_EQ(out, -1);
    }
  }
}

TEST(RgbImageTest, BottomUpRowsAtTheStrideBecomeTopDown) {
  // 5 pixels a row: 15 bytes padded to 16.
  SyntheticFrame frame(5, 3, {0, 0, 0});
  // Pixel values stay at or below 24, so a padding byte of 200 read as a pixel would stand out.
  frame.FillPadding(200);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) frame.Set(x, y, {0, static_cast<std::uint8_t>(10 * y + x), 0});
  }
  RgbImage view(5, 3, frame.Stride());
  view.data = frame.Bytes().data();
  std::vector<double> green(15);
  view.GetIntensity(RgbImage::kGreen, green.data());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(green[y * 5 + x], 10 * y + x);
  }
}

TEST(RgbImageTest, ThresholdFreeRangesAndVotes) {
  RgbImage view(3, 2);
  std::vector<double> image = {0.5, 0.51, -1, 2, 0.5, 0.4};
  // The comparison is strict: 0.5 becomes 0 and 0.51 becomes 1.
  view.Threshold(image.data(), 0.5);
  EXPECT_EQ(image, (std::vector<double>{0, 1, 0, 1, 0, 0}));

  // Columns: free, set in the bottom row, set in the top row only, set twice.
  const int w = 4, h = 5;
  std::vector<double> cells(w * h, 0.0);
  // Row 0 is the top, so row 4 is the bottom one.
  cells[4 * w + 1] = 1.0;
  cells[0 * w + 2] = 0.5;
  cells[1 * w + 3] = 1.0;
  cells[3 * w + 3] = 1.0;
  int ranges[w];
  RgbImage::ColumnFreeRange(cells.data(), w, h, ranges);
  // A range counts the free cells from the bottom up to the first non-zero one. Column 3 is set in
  // rows 1 and 3; the lower one decides, which leaves 1.
  EXPECT_EQ(std::vector<int>(ranges, ranges + w), (std::vector<int>{5, 0, 4, 1}));

  const std::vector<double> a = {1, 1, 0, 0.999, 1, 1}, b = {1, 0, 1, 1, 2, 1};
  std::vector<double> votes(6, -1);
  view.CountVotes({a.data(), b.data()}, votes.data());
  // Only a value of exactly 1 is a vote: neither 0.999 nor 2 counts.
  EXPECT_EQ(votes, (std::vector<double>{2, 1, 1, 1, 1, 2}));
  // Without any images the output is still written, so the earlier counts become zeros.
  view.CountVotes({}, votes.data());
  EXPECT_EQ(votes, std::vector<double>(6, 0.0));
}

}  // namespace
}  // namespace orvo::vision
