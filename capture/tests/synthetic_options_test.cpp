// The synthetic camera's settings text and its choice of size.

#include "capture/synthetic_options.h"

#include <gtest/gtest.h>

namespace vidgrab {
namespace {

TEST(SyntheticOptions, OneGivesTheDefaults) {
  std::string error;
  const auto options = parseSyntheticOptions("1", error);
  // A refusal streams the parser's own message into the test output, and ASSERT ends the test
  // before options is dereferenced.
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->sizes.front(), (FrameSize{640, 480}));
  EXPECT_EQ(options->fps, 30);
  EXPECT_EQ(options->format, AV_PIX_FMT_YUYV422);
  EXPECT_EQ(options->stallAfter, -1);
  EXPECT_TRUE(options->realtime);
}

TEST(SyntheticOptions, ReadsEveryKey) {
  std::string error;
  const auto options = parseSyntheticOptions(
      "sizes=161x121,320x240;fps=15;pattern=bars;motion=0;format=rgb24;stall=7;lost=9;realtime=0",
      error);
  ASSERT_TRUE(options) << error;
  // The list keeps the order of the text. Both odd sides of 161x121 pass here because the format
  // is rgb24, which stores each pixel whole.
  EXPECT_EQ(options->sizes, (std::vector<FrameSize>{{161, 121}, {320, 240}}));
  EXPECT_EQ(options->fps, 15);
  EXPECT_EQ(options->pattern, SyntheticPattern::Bars);
  EXPECT_EQ(options->motion, 0);
  EXPECT_EQ(options->format, AV_PIX_FMT_RGB24);
  EXPECT_EQ(options->stallAfter, 7);
  EXPECT_EQ(options->lostAfter, 9);
  EXPECT_FALSE(options->realtime);
}

TEST(SyntheticOptions, RefusesFaultySettings) {
  // The last entries fail on combinations, not on syntax. 161x120 meets the default YUYV422, where
  // two neighbouring pixels share colour samples, so an odd width cannot be stored; yuv420p also
  // shares them between rows, so a height of 121 is refused too.
  for (const char* text : {"", "0", "fps=0", "fps=abc", "sizes=", "sizes=160", "sizes=160x0",
                           "pattern=plaid", "format=nv12", "realtime=2", "colour=red",
                           "sizes=161x120", "format=yuv420p;sizes=160x121", "stall=-1"}) {
    std::string error;
    EXPECT_FALSE(parseSyntheticOptions(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SyntheticOptions, NearestOfferedSize) {
  const std::vector<FrameSize> offered = {{160, 120}, {320, 240}, {640, 480}};
  // The last case is a tie: 240x180 is 80 and 60 away from both 160x120 and 320x240, and the
  // smaller size, listed first, must win. 4000x10 shows that a request far outside the offered
  // range still gets an answer.
  const struct {
    int width, height;
    FrameSize expected;
  } cases[] = {{100, 100, {160, 120}}, {300, 200, {320, 240}}, {320, 240, {320, 240}},
               {500, 400, {640, 480}}, {4000, 10, {640, 480}}, {240, 180, {160, 120}}};
  for (const auto& c : cases) {
    EXPECT_EQ(nearestSize(offered, c.width, c.height), c.expected)
        << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace vidgrab
