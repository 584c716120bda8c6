// Box sums, local statistics, pruning, derivatives, local histograms, grey conversion and the
// tolerant difference against brute force, for odd and even windows, with sentinel values in
// the outputs to show which pixels each routine writes.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vision/box_filter.h"
#include "vision/gradient.h"
#include "vision/gray.h"
#include "vision/local_histogram.h"
#include "vision/local_stats.h"

namespace orvo::vision {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Checks the image filters against slow, direct versions of the same definitions. Interior decides
// which pixels have a window lying fully inside the image, and WindowSum adds up such a window;
// the box, statistics, pruning and histogram tests build their expected values from these two,
// over the shapes in kWindows. Outputs are often filled beforehand with this value, so a pixel
// that still holds it was not written, which separates a border set to 0 from one left alone. The
// gradient, tolerant difference and grey tests use small hand-made inputs instead.
constexpr double kSentinel = 777.0;

struct Window {
  int rows, cols, wr, wc;
};
// Even sizes make the window lopsided about its pixel, which is where off-by-one errors appear.
// {9, 9, 9, 9} leaves exactly one interior pixel, and {6, 6, 6, 1} leaves a single interior row.
const Window kWindows[] = {{10, 10, 3, 3}, {10, 10, 4, 4}, {12, 9, 5, 2}, {7, 13, 1, 6},
                           {9, 9, 9, 9},   {20, 17, 8, 3}, {6, 6, 6, 1}};

// Flooring gives whole numbers, so window sums are exact in double and the same image converts to
// int without loss.
std::vector<double> RandomImage(int rows, int cols, unsigned seed, double high = 255.0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(0.0, high);
  std::vector<double> image(static_cast<std::size_t>(rows) * cols);
  for (double& v : image) v = std::floor(value(random));
  return image;
}

// window_halves splits the window into the rows and columns before and after its pixel, and both
// ends of the tested ranges are inclusive. A 3 x 3 window on 10 x 10 has one on each side, giving
// rows and columns 1 .. 8.
bool Interior(const Window& w, int r, int c) {
  int rb, ra, cb, ca;
  window_halves(w.wr, w.wc, &rb, &ra, &cb, &ca);
  return r >= rb && r <= w.rows - ra - 1 && c >= cb && c <= w.cols - ca - 1;
}

// There is no bounds check, so callers must ask Interior first. The value function lets one loop
// produce plain sums, sums of squares and counts of set mask pixels.
template <class T, class F>
double WindowSum(const Window& w, const std::vector<T>& image, int r, int c, F value) {
  int rb, ra, cb, ca;
  window_halves(w.wr, w.wc, &rb, &ra, &cb, &ca);
  double sum = 0;
  for (int y = r - rb; y <= r + ra; ++y) {
    for (int x = c - cb; x <= c + ca; ++x) sum += value(image[y * w.cols + x]);
  }
  return sum;
}

TEST(BoxFilterTest, WindowSumsMatchBruteForce) {
  unsigned seed = 1;
  for (const Window& w : kWindows) {
    SCOPED_TRACE(::testing::Message() << w.rows << "x" << w.cols << " window " << w.wr << "x" << w.wc);
    const std::vector<double> in = RandomImage(w.rows, w.cols, seed++);
    std::vector<double> out(in.size(), kSentinel);
    ASSERT_EQ(conv2_rect(w.rows, w.cols, in.data(), w.wr, w.wc, out.data()), 0);
    // The int output starts at -7 instead of the double sentinel, so its untouched border pixels
    // can be told from zeros.
    std::vector<int> inInt(in.begin(), in.end()), outInt(in.size(), -7);
    ASSERT_EQ(i_conv2_rect(w.rows, w.cols, inInt.data(), w.wr, w.wc, outInt.data()), 0);
    int rb, ra, cb, ca;
    window_halves(w.wr, w.wc, &rb, &ra, &cb, &ca);
    for (int r = 0; r < w.rows; ++r) {
      for (int c = 0; c < w.cols; ++c) {
        const std::size_t i = r * w.cols + c;
        if (Interior(w, r, c)) {
          const double sum = WindowSum(w, in, r, c, [](double v) { return v; });
          EXPECT_DOUBLE_EQ(out[i], sum) << r << "," << c;
          EXPECT_EQ(outInt[i], static_cast<int>(sum));
        } else {
          EXPECT_EQ(out[i], 0.0) << r << "," << c;
          // The int form writes the border only on row rb.
          EXPECT_EQ(outInt[i], r == rb ? 0 : -7) << r << "," << c;
        }
      }
    }
  }
}

TEST(BoxFilterTest, OnesAndWindowsThatDoNotFit) {
  const std::vector<double> ones(100, 1.0);
  std::vector<double> out(100);
  ASSERT_EQ(conv2_rect(10, 10, ones.data(), 3, 3, out.data()), 0);
  // (1, 1) and (8, 8) are the first and last interior pixels for a 3 x 3 window, and with ones the
  // sum is the window area, 9.
  EXPECT_EQ(out[1 * 10 + 1], 9.0);
  EXPECT_EQ(out[8 * 10 + 8], 9.0);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[9 * 10 + 5], 0.0);
  // Windows larger than the image are refused; the output is left alone.
  std::vector<double> small(4 * 4, kSentinel);
  CaptureStderr();
  EXPECT_EQ(conv2_rect(4, 4, ones.data(), 5, 3, small.data()), -1);
  // The expected text names conv2_rect for this call and the next, because both routines pass on
  // the refusal of the box sum they are built on.
  EXPECT_EQ(mu_sigma_image(4, 4, ones.data(), 3, 9, 0.0, small.data(), small.data()), -1);
  EXPECT_EQ(prune_isolated(1, 4, ones.data(), 9, 9, 17, small.data()), -1);
  EXPECT_EQ(GetCapturedStderr(),
            "ERROR (conv2_rect): window 5 x 3 does not fit 4 x 4\n"
            "ERROR (conv2_rect): window 3 x 9 does not fit 4 x 4\n"
            "ERROR (conv2_rect): window 9 x 9 does not fit 1 x 4\n");
  EXPECT_EQ(small, std::vector<double>(16, kSentinel));
}

TEST(LocalStatsTest, MeanAndDeviationMatchBruteForce) {
  unsigned seed = 10;
  for (const Window& w : kWindows) {
    SCOPED_TRACE(::testing::Message() << w.rows << "x" << w.cols << " window " << w.wr << "x" << w.wc);
    const std::vector<double> in = RandomImage(w.rows, w.cols, seed++);
    std::vector<double> mu(in.size(), kSentinel), sigma(in.size(), kSentinel);
    // The argument 2.0 enters the variance as its square, which is the 4.0 in the expected value
    // below.
    ASSERT_EQ(mu_sigma_image(w.rows, w.cols, in.data(), w.wr, w.wc, 2.0, mu.data(), sigma.data()), 0);
    std::vector<int> inInt(in.begin(), in.end());
    std::vector<double> imu(in.size(), kSentinel), isigma(in.size(), kSentinel);
    ASSERT_EQ(i_mu_sigma_image(w.rows, w.cols, inInt.data(), w.wr, w.wc, 2.0, imu.data(),
                               isigma.data()), 0);
    const double n = w.wr * w.wc;
    for (int r = 0; r < w.rows; ++r) {
      for (int c = 0; c < w.cols; ++c) {
        const std::size_t i = r * w.cols + c;
        if (!Interior(w, r, c)) {
          EXPECT_EQ(mu[i], 0.0);
          EXPECT_EQ(sigma[i], 0.0);
          EXPECT_EQ(imu[i], kSentinel);  // the int form leaves the border alone
          continue;
        }
        const double mean = WindowSum(w, in, r, c, [](double v) { return v; }) / n;
        const double squares = WindowSum(w, in, r, c, [](double v) { return v * v; }) / n;
        // Subtracting mean * mean - 4.0 adds the squared noise argument to the plain variance, so
        // a flat window would give 4, a deviation of 2.
        const double variance = squares - (mean * mean - 4.0);
        EXPECT_NEAR(mu[i], mean, 1e-9);
        // The double form adds 1e-6 under the root and the int form below does not, so the two
        // have separate expectations.
        EXPECT_NEAR(sigma[i], std::sqrt(variance + 1e-6), 1e-7);
        EXPECT_NEAR(imu[i], mean, 1e-9);
        EXPECT_NEAR(isigma[i], std::sqrt(variance), 1e-7);
      }
    }
  }
}

TEST(LocalStatsTest, ConstantImagesHaveTheNoiseFloorOnly) {
  const std::vector<double> constant(12 * 12, 200.0);
  std::vector<double> mu(constant.size()), sigma(constant.size());
  ASSERT_EQ(mu_sigma_image(12, 12, constant.data(), 9, 9, 0.0, mu.data(), sigma.data()), 0);
  // The mean of squares and the squared mean are both 40000, which leaves sqrt(1e-6) = 0.001.
  EXPECT_NEAR(sigma[5 * 12 + 5], 0.001, 1e-9);
  EXPECT_EQ(sigma[0], 0.0);
  const std::vector<int> constantInt(12 * 12, 200);
  ASSERT_EQ(i_mu_sigma_image(12, 12, constantInt.data(), 9, 9, 0.0, mu.data(), sigma.data()), 0);
  EXPECT_EQ(sigma[5 * 12 + 5], 0.0);  // never NaN
}

TEST(PruneTest, LoneSquaresAndRandomMasks) {
  const int size = 30;
  // Builds a lone square with its corner at row 10, column 12, far enough from the edges that its
  // pixels are interior for a 9 x 9 window.
  const auto square = [&](int side) {
    std::vector<double> mask(size * size, 0.0);
    for (int r = 10; r < 10 + side; ++r) {
      for (int c = 12; c < 12 + side; ++c) mask[r * size + c] = 1.0;
    }
    return mask;
  };
  std::vector<double> out(size * size);
  // A 9 x 9 window reaches 4 pixels each way, so from any pixel of the square it sees the whole
  // square. Side 4 gives 16 set pixels, below the minimum of 17, and everything goes; side 5 gives
  // 25 and everything stays. The temporary mask lives until the call has returned.
  ASSERT_EQ(prune_isolated(size, size, square(4).data(), 9, 9, 17, out.data()), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), 1.0), 0);
  ASSERT_EQ(prune_isolated(size, size, square(5).data(), 9, 9, 17, out.data()), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), 1.0), 25);

  unsigned seed = 20;
  for (const Window& w : kWindows) {
    std::mt19937 random(seed++);
    std::vector<double> mask(static_cast<std::size_t>(w.rows) * w.cols);
    for (double& v : mask) v = random() % 3 == 0 ? 1.0 : 0.0;
    // About a third of the mask is set, so a minimum of a third of the window area lies near the
    // typical count and yields both kept and pruned pixels. For 5 x 2 windows it is 3.
    const int minimum = (w.wr * w.wc) / 3;
    std::vector<double> pruned(mask.size(), kSentinel);
    ASSERT_EQ(prune_isolated(w.rows, w.cols, mask.data(), w.wr, w.wc, minimum, pruned.data()), 0);
    for (int r = 0; r < w.rows; ++r) {
      for (int c = 0; c < w.cols; ++c) {
        const std::size_t i = r * w.cols + c;
        // A pixel survives only if it is set itself; dense surroundings do not fill in a clear
        // one. The minimum is inclusive, and the border is cleared even where the mask is set.
        const bool kept = Interior(w, r, c) && mask[i] == 1.0 &&
                          WindowSum(w, mask, r, c, [](double v) { return v; }) >= minimum;
        EXPECT_EQ(pruned[i], kept ? 1.0 : 0.0) << r << "," << c;
      }
    }
  }
}

TEST(GradientTest, RampsAndTheUnwrittenBorder) {
  const int rows = 12, cols = 14;
  std::vector<double> columnRamp(rows * cols), rowRamp(rows * cols);
  for (int r = 0; r < rows; ++r) {
    // The slopes are 1 per column and 2 per row, so the expected derivatives are those same
    // numbers and a swap of the two directions would show.
    for (int c = 0; c < cols; ++c) columnRamp[r * cols + c] = c, rowRamp[r * cols + c] = 2.0 * r;
  }
  std::vector<double> gx(rows * cols, kSentinel), gy(rows * cols, kSentinel);
  ASSERT_EQ(gradient_image(rows, cols, columnRamp.data(), 0, gx.data(), gy.data()), 0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // The border is three pixels wide on each side: 12 rows leave 3 .. 8 and 14 columns leave 3
      // .. 10.
      const bool inside = r >= 3 && r <= rows - 4 && c >= 3 && c <= cols - 4;
      EXPECT_EQ(gx[r * cols + c], inside ? 1.0 : kSentinel);
      EXPECT_EQ(gy[r * cols + c], inside ? 0.0 : kSentinel);
    }
  }
  // With mode 1 the outputs hold magnitude and angle instead of the two derivatives. A slope of 1
  // to the right gives magnitude 1 and angle 0.
  ASSERT_EQ(gradient_image(rows, cols, columnRamp.data(), 1, gx.data(), gy.data()), 0);
  EXPECT_EQ(gx[5 * cols + 5], 1.0);
  EXPECT_EQ(gy[5 * cols + 5], 0.0);
  // Brighter downward: positive gy, polar angle +90 degrees.
  ASSERT_EQ(gradient_image(rows, cols, rowRamp.data(), 1, gx.data(), gy.data()), 0);
  EXPECT_DOUBLE_EQ(gx[5 * cols + 6], 2.0);
  EXPECT_DOUBLE_EQ(gy[5 * cols + 6], M_PI / 2);
  // Images of 6 rows or columns are left alone.
  std::vector<double> tiny(6 * 20, kSentinel);
  // Six rows less three at each side leave no interior, and this counts as success, not as a
  // refusal. One array can serve as input and both outputs because nothing is written.
  ASSERT_EQ(gradient_image(6, 20, tiny.data(), 0, tiny.data(), tiny.data()), 0);
  EXPECT_EQ(tiny, std::vector<double>(6 * 20, kSentinel));
}

// Brute force: histograms of each window, cumulative absolute differences.
std::vector<double> RlhistOracle(const Window& w, const std::vector<double>& in, int refRow,
                                 int refCol, int bins) {
  const auto bin = [bins](double v) {
    // The factor just below 1 keeps v = 1 in the last bin: with 16 bins, 15.999984 floors to 15.
    // Values outside 0 .. 1 are clamped to the end bins, so -0.2 gives -4 and then 0.
    const int b = static_cast<int>(std::floor(bins * v * 0.999999));
    return std::clamp(b, 0, bins - 1);
  };
  const auto cumulative = [&](int r, int c) {
    int rb, ra, cb, ca;
    window_halves(w.wr, w.wc, &rb, &ra, &cb, &ca);
    std::vector<int> h(bins, 0);
    for (int y = r - rb; y <= r + ra; ++y) {
      for (int x = c - cb; x <= c + ca; ++x) h[bin(in[y * w.cols + x])] += 1;
    }
    // Running sums turn the counts into a cumulative histogram, whose last entry is always the
    // window area.
    for (int b = 1; b < bins; ++b) h[b] += h[b - 1];
    return h;
  };
  const std::vector<int> ref = cumulative(refRow, refCol);
  std::vector<double> out(in.size(), 0.0);
  for (int r = 0; r < w.rows; ++r) {
    for (int c = 0; c < w.cols; ++c) {
      if (!Interior(w, r, c)) continue;
      const std::vector<int> h = cumulative(r, c);
      double d = 0;
      for (int b = 0; b < bins; ++b) d += std::abs(h[b] - ref[b]);
      // Each cumulative difference is at most the window area, so dividing by area times bins
      // keeps the distance between 0 and 1. With a single bin it is 0 everywhere.
      out[r * w.cols + c] = d / (w.wr * w.wc * bins);
    }
  }
  return out;
}

TEST(RlhistTest, MatchesBruteForceForOddAndEvenWindows) {
  unsigned seed = 30;
  for (const Window& w : kWindows) {
    SCOPED_TRACE(::testing::Message() << w.rows << "x" << w.cols << " window " << w.wr << "x" << w.wc);
    // Only the size of this image matters, since the loop below replaces its values with
    // fractions.
    std::vector<double> in = RandomImage(w.rows, w.cols, seed++, 1.0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-0.2, 1.2);  // some outside 0 .. 1
    for (double& v : in) v = value(random);
    int rb, ra, cb, ca;
    window_halves(w.wr, w.wc, &rb, &ra, &cb, &ca);
    // The reference patch sits at the top right corner of the interior, the extreme column at
    // which its window still fits.
    const int refRow = rb, refCol = w.cols - ca - 1;
    for (int bins : {1, 4, 16}) {
      // The output starts at 0 because the oracle leaves its border at 0 and the comparison covers
      // the entire image.
      std::vector<double> out(in.size(), 0.0);
      ASSERT_EQ(rlhist(w.rows, w.cols, in.data(), w.wr, w.wc, refRow, refCol, bins, out.data()), 0);
      const std::vector<double> expected = RlhistOracle(w, in, refRow, refCol, bins);
      for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
      // At the reference patch itself the distance is 0.
      EXPECT_EQ(out[refRow * w.cols + refCol], 0.0);
    }
  }
  std::vector<double> image(25, 0.5), out(25, 0.0);
  CaptureStderr();
  // Reference row 0 has no room for a 3 x 3 window above it, so the call is refused.
  EXPECT_EQ(rlhist(5, 5, image.data(), 3, 3, 0, 2, 8, out.data()), -1);
  EXPECT_NE(GetCapturedStderr().find("ERROR (rlhist)"), std::string::npos);
}

TEST(SloppyXorTest, CountsPixelsWithoutAPartnerNearby) {
  const int rows = 12, cols = 12;
  std::vector<int> a(rows * cols, 0), b(rows * cols, 0);
  a[5 * cols + 5] = 1;
  b[5 * cols + 5] = 1;
  int count = -1;
  ASSERT_EQ(sloppy_xor(rows, cols, a.data(), b.data(), 3, 3, &count), 0);
  EXPECT_EQ(count, 0);
  // The partner one pixel away is within the window; four pixels away it is not.
  b[5 * cols + 5] = 0;
  b[6 * cols + 6] = 1;
  ASSERT_EQ(sloppy_xor(rows, cols, a.data(), b.data(), 3, 3, &count), 0);
  EXPECT_EQ(count, 0);
  b[6 * cols + 6] = 0;
  b[9 * cols + 5] = 1;
  ASSERT_EQ(sloppy_xor(rows, cols, a.data(), b.data(), 3, 3, &count), 0);
  // Each array now holds one pixel without a partner, yet the count is 1, so it is not a total
  // over both arrays.
  EXPECT_EQ(count, 1);
  // Set border pixels always count.
  a[0] = 1;
  b[0] = 1;
  ASSERT_EQ(sloppy_xor(rows, cols, a.data(), b.data(), 3, 3, &count), 0);
  // The corner is set in both arrays and still adds one to the count.
  EXPECT_EQ(count, 2);
}

TEST(GrayTest, ConvertsRowsAtTheirStrideInStoredOrder) {
  // Two rows of three pixels with two bytes of padding that must not be read.
  const std::uint8_t pixels[2 * 11] = {10, 20, 30, 0, 0, 255, 1, 1, 2, 99, 99,
                                       255, 255, 255, 3, 4, 5, 7, 8, 9, 99, 99};
  double grey[6];
  int greyInt[6];
  ASSERT_EQ(rgb2gray(2, 3, pixels, 11, grey), 0);
  ASSERT_EQ(rgb2gray_i(2, 3, pixels, 11, greyInt), 0);
  // Grey is the unweighted mean of the three bytes, here (10 + 20 + 30) / 3.
  EXPECT_DOUBLE_EQ(grey[0], 20.0);
  EXPECT_DOUBLE_EQ(grey[1], 85.0);
  // The first pixel of the second row starts at byte 11. Read as packed rows it would start at
  // byte 9 and give (99 + 99 + 255) / 3 = 151.
  EXPECT_DOUBLE_EQ(grey[3], 255.0);
  EXPECT_DOUBLE_EQ(grey[5], 8.0);
  EXPECT_EQ(greyInt[2], 1);  // 4 / 3
  EXPECT_EQ(greyInt[4], 4);
}

}  // namespace
}  // namespace orvo::vision
