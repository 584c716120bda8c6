// Row layouts of handed-out frames and the resolution presets.

#include "capture/frame_layout.h"
#include "capture/resolution.h"

#include <gtest/gtest.h>

namespace vidgrab {
namespace {

// Three bytes a pixel, rounded up to the next multiple of four: width 161 needs 483 bytes and gets
// 484, while width 4 needs 12 and gains no padding.
TEST(FrameLayout, PaddedRowsAreMultiplesOfFourBytes) {
  const struct {
    int width, stride;
  } cases[] = {{160, 480}, {161, 484}, {162, 488}, {163, 492}, {1, 4}, {4, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(paddedLayout(c.width, 10).stride, c.stride) << "width " << c.width;
  }
}

TEST(FrameLayout, BufferSizeChoosesPaddedOrPackedRows) {
  // 162 x 120: padded 488 bytes a row, packed 486.
  EXPECT_EQ(layoutForBufferSize(162, 120, 488 * 120)->stride, 488);
  // The buffer's size is the only hint to the layout. A size that matches neither layout exactly,
  // even by one byte, yields none.
  EXPECT_EQ(layoutForBufferSize(162, 120, 486 * 120)->stride, 486);
  EXPECT_FALSE(layoutForBufferSize(162, 120, 486 * 120 + 1));
  EXPECT_FALSE(layoutForBufferSize(162, 120, 0));
  // Where both are the same, it is one layout.
  EXPECT_EQ(layoutForBufferSize(160, 120, 480 * 120)->stride, 480);
}

// Custom sizes count for code 7 alone, and there both sides must be positive. Code 0, codes
// outside the table and bad custom sizes all give 0 x 0.
TEST(Resolution, PresetsGiveTheirSizes) {
  const struct {
    int resolution, customWidth, customHeight, width, height;
  } cases[] = {
      {0, 99, 99, 0, 0},       {1, 0, 0, 640, 480},    {2, 0, 0, 352, 288},
      {3, 0, 0, 320, 240},     {4, 0, 0, 176, 144},    {5, 0, 0, 160, 120},
      {6, 0, 0, 80, 60},       {7, 100, 100, 100, 100}, {7, 0, 100, 0, 0},
      {7, -5, 100, 0, 0},      {8, 100, 100, 0, 0},    {-1, 100, 100, 0, 0},
  };
  for (const auto& c : cases) {
    const FrameSize size = requestedSize(c.resolution, c.customWidth, c.customHeight);
    EXPECT_EQ(size, (FrameSize{c.width, c.height})) << "resolution " << c.resolution;
  }
}

}  // namespace
}  // namespace vidgrab
