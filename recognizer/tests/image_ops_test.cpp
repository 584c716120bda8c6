// The pyramid's image operations: doubling, blur, 2/3 resampling and gradients.

#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "blur.h"
#include "engine_images.h"
#include "entry_points.h"
#include "extrema.h"
#include "gradients.h"
#include "image.h"
#include "image_ops.h"

namespace orvo::recognizer {
namespace {

// Runs the image operations on small images whose results can be worked out by hand, or by a plain
// reference formula kept beside the tests. Inputs come from two builders, one for literal values
// and one for seeded noise, and go to the caller's pool, while most results go to the image pool.
// Blur and gradients are run with the vector switch on and off: the plain path has to match
// exactly, and the vector path either follows its own integer formula or gets a small tolerance.
// Doubling and resampling return a new image, or null when the input is too small, whereas blur
// and gradients write into images the test has already sized.
class ImageOpsTest : public testing::EngineTest {
 protected:
  // The first row fixes the width, so there must be at least one row and no later row may be
  // longer. Values have to fit 16 bits, since the cast would silently change larger ones.
  static RecognizerImage* Image(std::initializer_list<std::initializer_list<int>> rows) {
    RecognizerImage* image = CreateImage(static_cast<int>(rows.size()),
                                         static_cast<int>(rows.begin()->size()), POOL_CALLER);
    int r = 0;
    for (const auto& row : rows) {
      int c = 0;
      for (int v : row) image->pixels[r][c++] = static_cast<std::int16_t>(v);
      ++r;
    }
    return image;
  }

  static RecognizerImage* Random(int rows, int cols, unsigned seed) {
    std::mt19937 random(seed);
    // The upper limit stays below 32767, so a sample fits its 16-bit pixel and the difference of
    // two samples does too.
    std::uniform_int_distribution<int> value(0, 32640);
    RecognizerImage* image = CreateImage(rows, cols, POOL_CALLER);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) image->pixels[r][c] = static_cast<std::int16_t>(value(random));
    }
    return image;
  }
};

// The two-sample means truncate, (201 + 100) >> 1 = 150, while the four-sample mean adds 2 first
// and rounds: 1008 >> 2 = 252 for a true mean of 251.5.
TEST_F(ImageOpsTest, DoublingATwoByTwoImage) {
  const RecognizerImage* in = Image({{100, 201}, {302, 403}});
  const RecognizerImage* out = DoubleImage(*in, POOL_IMAGE);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->rows, 2);
  EXPECT_EQ(out->cols, 2);
  EXPECT_EQ(out->pixels[0][0], 100);
  EXPECT_EQ(out->pixels[0][1], (201 + 100) >> 1);               // right
  EXPECT_EQ(out->pixels[1][0], (302 + 100) >> 1);               // below
  EXPECT_EQ(out->pixels[1][1], (100 + 201 + 302 + 403 + 2) >> 2);  // rounded mean of four
}

// A side of n becomes 2 * (n - 1), because the last row and column have no further neighbour to
// average with: 5 gives 8 and 7 gives 12. A side of 1 would give 0, so the result is null.
TEST_F(ImageOpsTest, DoublingSizesAndTooSmallInputs) {
  const RecognizerImage* out = DoubleImage(*Random(5, 7, 1), POOL_IMAGE);
  EXPECT_EQ(out->rows, 8);
  EXPECT_EQ(out->cols, 12);
  EXPECT_EQ(DoubleImage(*Random(1, 7, 1), POOL_IMAGE), nullptr);
  EXPECT_EQ(DoubleImage(*Random(7, 1, 1), POOL_IMAGE), nullptr);
}

TEST_F(ImageOpsTest, BlurImpulseResponse) {
  // An impulse of 10000 in the middle of a 15 x 15 image: the column pass gives
  // trunc(0.286 * 10000) = 2859 (0.286 * 10000 is 2859.9999999999995 in double), the row pass
  // trunc(0.286 * 2859) = 817 at the centre; the response is symmetric and spans 7 x 7.
  RecognizerImage* in = testing::ConstantImage(15, 15, 0, POOL_CALLER);
  in->pixels[7][7] = 10000;
  RecognizerImage* out = CreateImage(15, 15, POOL_IMAGE);
  BlurImage(*in, *out, false);
  EXPECT_EQ(out->pixels[7][7], 817);
  EXPECT_EQ(out->pixels[7][4], static_cast<int>(0.03 * 2859));  // 85
  EXPECT_EQ(out->pixels[4][4], static_cast<int>(0.03 * static_cast<int>(0.03 * 10000)));
  // Four pixels from the impulse is one beyond the reach of the seven taps.
  EXPECT_EQ(out->pixels[7][3], 0);
  EXPECT_EQ(out->pixels[3][7], 0);
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 15; ++c) {
      // Equality under transposition and under the vertical flip together imply the horizontal
      // flip. Transposition also shows that the order of the truncating passes does not matter
      // here: 0.105 * 300 and 0.03 * 1050 both give 31.
      EXPECT_EQ(out->pixels[r][c], out->pixels[c][r]);
      EXPECT_EQ(out->pixels[r][c], out->pixels[14 - r][c]);
    }
  }
}

TEST_F(ImageOpsTest, BlurEdgePixelCollectsTheOuterWeights) {
  // At a corner the taps beyond the edge all land on the edge pixel: weight
  // 0.03 + 0.105 + 0.222 + 0.286 = 0.643 for the edge pixel itself, 0.357 for its neighbour,
  // 0.03 three pixels in. Column pass: 6430 in the corner.
  RecognizerImage* in = testing::ConstantImage(12, 12, 0, POOL_CALLER);
  in->pixels[0][0] = 10000;
  RecognizerImage* out = CreateImage(12, 12, POOL_IMAGE);
  BlurImage(*in, *out, false);
  EXPECT_EQ(out->pixels[0][0], 4134);  // 0.643 * 6430
  EXPECT_EQ(out->pixels[0][1], 2295);  // 0.357 * 6430
  // The column pass leaves 3570 here, and the row pass makes it 2295.51, truncated to the same
  // value as the pixel right of the corner.
  EXPECT_EQ(out->pixels[1][0], 2295);  // 0.643 * (0.357 * 10000)
  EXPECT_EQ(out->pixels[0][3], 192);   // 0.03 * 6430
  // Pixel 4 reads positions 1 to 7, so even its outermost tap misses the corner.
  EXPECT_EQ(out->pixels[0][4], 0);
  EXPECT_EQ(out->pixels[4][0], 0);
}

// One output of the blur from its seven taps: the vector formula (16-bit fixed-point weights,
// high half of each product, plus 3) or the plain one (double sum, truncated).
int ReferenceTaps(const int p[7], bool fixedPoint) {
  // Each weight is the decimal one times 65536, rounded: 0.222 becomes 14549. They add up to
  // 65535, just under one.
  static const int fixedWeights[7] = {1966, 6881, 14549, 18743, 14549, 6881, 1966};
  static const double weights[7] = {0.03, 0.105, 0.222, 0.286, 0.222, 0.105, 0.03};
  // Each of the seven shifts drops a fraction, and the 3 makes up for about half of the possible
  // loss. Seven taps of 1000 sum to 995 after the shifts and give 998.
  int fixedSum = 3;
  double sum = 0;
  for (int k = 0; k < 7; ++k) {
    fixedSum += (p[k] * fixedWeights[k]) >> 16;
    sum += weights[k] * p[k];
  }
  return fixedPoint ? static_cast<std::int16_t>(fixedSum) : static_cast<int>(sum);
}

TEST_F(ImageOpsTest, VectorBlurFollowsTheFixedPointFormulaInsideAndTheFloatOneAtTheBorder) {
  // Width 7 leaves a single column whose taps all lie inside the image. The others include
  // multiples of 8 and widths that leave a remainder, so the end of a row is checked as well.
  for (int cols : {7, 8, 13, 29, 64, 67}) {
    SCOPED_TRACE(cols);
    const RecognizerImage* in = Random(11, cols, 7 + cols);
    RecognizerImage* vec = CreateImage(11, cols, POOL_IMAGE);
    RecognizerImage* plain = CreateImage(11, cols, POOL_IMAGE);
    BlurImage(*in, *vec, true);
    BlurImage(*in, *plain, false);
    // Reference column pass, then row pass, with the border rule.
    std::vector<std::vector<int>> column(11, std::vector<int>(cols));
    for (int r = 0; r < 11; ++r) {
      for (int c = 0; c < cols; ++c) {
        int taps[7];
        // Clamping repeats the edge row: for r = 1 the taps read rows 0, 0, 0, 1, 2, 3, 4.
        for (int k = 0; k < 7; ++k) taps[k] = in->pixels[std::clamp(r + k - 3, 0, 10)][c];
        // The fixed-point formula applies only where no tap was clamped, which for 11 rows means
        // rows 3 to 7.
        column[r][c] = ReferenceTaps(taps, r >= 3 && r < 8);
      }
    }
    for (int r = 0; r < 11; ++r) {
      for (int c = 0; c < cols; ++c) {
        int taps[7];
        // The row pass has to read the finished integers of the column pass. Going back to the
        // input, or keeping fractions between the passes, would change the expected values.
        for (int k = 0; k < 7; ++k) taps[k] = column[r][std::clamp(c + k - 3, 0, cols - 1)];
        const int expected = ReferenceTaps(taps, c >= 3 && c < cols - 3);
        ASSERT_EQ(vec->pixels[r][c], expected) << r << "," << c;
        // The two formulas differ by rounding only.
        ASSERT_NEAR(vec->pixels[r][c], plain->pixels[r][c], 8) << r << "," << c;
      }
    }
  }
}

TEST_F(ImageOpsTest, ResampleTakesNearAndMiddleSamplesOfEachBlock) {
  // 6 x 6 with value 100 * row + col: output (i, j) blends rows/cols (near, middle) of each 3-block.
  RecognizerImage* in = CreateImage(6, 6, POOL_CALLER);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) in->pixels[r][c] = static_cast<std::int16_t>(100 * r + c);
  }
  const RecognizerImage* out = ResampleTwoThirds(*in, POOL_IMAGE);
  ASSERT_EQ(out->rows, 4);
  ASSERT_EQ(out->cols, 4);
  // Along rows: near 0, middle 1 -> 0.75 * 0 + 0.25 * 1; near 2 -> 0.75 * 2 + 0.25 * 1.
  const double rowPos[4] = {0.25, 1.75, 3.25, 4.75};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The input is linear in row and column, so blending samples equals reading the value at the
      // blended position, and one table serves both axes. Output (1, 1) is 175 + 1.75, truncated
      // to 176.
      EXPECT_EQ(out->pixels[i][j], static_cast<int>(100 * rowPos[i] + rowPos[j])) << i << "," << j;
    }
  }
  EXPECT_EQ(ResampleTwoThirds(*CreateImage(1, 9, POOL_CALLER), POOL_IMAGE), nullptr);
  // Two rows left over after the whole blocks give one more output row: 8 rows make 2 * 2 + 1 = 5,
  // and 11 columns make 3 * 2 + 1 = 7.
  const RecognizerImage* odd = ResampleTwoThirds(*Random(8, 11, 3), POOL_IMAGE);
  EXPECT_EQ(odd->rows, 5);
  EXPECT_EQ(odd->cols, 7);
}

TEST_F(ImageOpsTest, GradientBinsAndMagnitudes) {
  struct Case {
    int dx;
    int dy;
    int bin;
    int magnitude;
  };
  const Case cases[] = {
      {1, 0, 18, 1},   {-1, 0, 0, 1},   {0, 1, 27, 1},    {0, -1, 9, 1},  {0, 0, 18, 0},
      {3, 4, 23, 5},   {-3, 4, 30, 5},  {-3, -4, 5, 5},   {3, -4, 12, 5},
      {100, 1, 18, 100}, {-100, 1, 35, 100}, {-100, -1, 0, 100}, {1, 1, 22, 1},
      {20000, 20000, 22, 28284},
  };
  for (const Case& c : cases) {
    for (bool vectorPath : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " vector " << vectorPath);
      const GradientSample g = ComputeGradient(c.dx, c.dy, vectorPath);
      EXPECT_EQ(g.bin, c.bin);
      // Only the magnitude may differ on the vector path, by at most 1; the bin has to be the same
      // on both.
      EXPECT_NEAR(g.magnitude, c.magnitude, vectorPath ? 1 : 0);
    }
  }
}

TEST_F(ImageOpsTest, GradientImagesMatchThePixelFormulaOnEveryPath) {
  for (int cols : {5, 12, 33}) {
    for (bool vectorPath : {false, true}) {
      SCOPED_TRACE(::testing::Message() << cols << " vector " << vectorPath);
      RecognizerImage* in = Random(6, cols, 11 + cols);
      RecognizerImage* original = CreateImage(6, cols, POOL_CALLER);
      // ComputeGradients overwrites its input with the magnitudes, so the pixels must be copied
      // before the call.
      for (int r = 0; r < 6; ++r) std::copy(in->pixels[r], in->pixels[r] + cols, original->pixels[r]);
      RecognizerImage* bins = CreateImage(6, cols, POOL_IMAGE);
      ComputeGradients(*in, *bins, vectorPath);
      for (int r = 0; r + 1 < 6; ++r) {
        for (int c = 0; c + 1 < cols; ++c) {
          const int p = original->pixels[r][c];
          // The vertical difference is this pixel minus the one below, so it is positive when
          // brightness grows upwards. The last row and column lack a neighbour, which is why both
          // loops stop one short.
          const GradientSample g = ComputeGradient(original->pixels[r][c + 1] - p,
                                                   p - original->pixels[r + 1][c], vectorPath);
          ASSERT_EQ(in->pixels[r][c], g.magnitude) << r << "," << c;
          ASSERT_EQ(bins->pixels[r][c], g.bin) << r << "," << c;
        }
        EXPECT_EQ(in->pixels[r][cols - 1], original->pixels[r][cols - 1]);  // last column kept
      }
    }
  }
}

// The offset is 0.5 * (a - c) / (a - 2b + c): for 3, 4, 1 that is 1 / -4 = -0.25, towards the
// larger neighbour.
TEST_F(ImageOpsTest, ParabolaOffset) {
  EXPECT_DOUBLE_EQ(ParabolaOffset(1, 4, 1), 0.0);
  EXPECT_DOUBLE_EQ(ParabolaOffset(3, 4, 1), 0.5 * 2 / -4.0);
  EXPECT_DOUBLE_EQ(ParabolaOffset(4, 4, 2), -0.5);
  EXPECT_EQ(ParabolaOffset(7, 7, 7), 0.0);  // flat: 0/0 gives no offset
}

}  // namespace
}  // namespace orvo::recognizer
