// The extraction's fast paths against the plain ones: the descriptor's vector kernels give the
// portable sums bit for bit (every orientation, keypoints anywhere, borders included), and the
// row search finds exactly the pixels IsKeypoint accepts, and the orientation histogram takes
// its window's pixels in order wherever the keypoint lies.

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blur.h"
#include "descriptor.h"
#include "det_math.h"
#include "engine_constants.h"
#include "engine_images.h"
#include "extrema.h"
#include "gradients.h"
#include "orientation.h"
#include "pyramid.h"
#include "safe_convert.h"

namespace orvo::recognizer {
namespace {

// Checks the fast paths of extraction by running them beside slower reference code and requiring
// identical results. For descriptors the reference is the portable kernel; for the row search it
// is IsKeypoint; for the histogram, its smoothing, the plain blur and IsKeypoint itself it is a
// direct loop written in the test. Inputs are random images from fixed seeds or the pyramid of a
// real picture. Floating-point results are compared as bytes, so a reference loop must add its
// terms in the same order as the tested code.
class ExtractionPathsTest : public testing::EngineTest {
 protected:
  // Random magnitudes (a third of them zero, a few negative, some near saturation) and
  // orientation bins.
  PyramidLevel RandomLevel(int rows, int cols, std::mt19937& random) {
    RecognizerImage* mag = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    RecognizerImage* bins = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    std::uniform_int_distribution<int> kind(0, 8);
    std::uniform_int_distribution<int> small(1, 400);
    std::uniform_int_distribution<int> large(20000, 32767);
    std::uniform_int_distribution<int> bin(0, kOrientationBins - 1);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        // Of the nine kinds, 0 to 2 give zero, 3 gives -1 to -400, 4 gives 20000 to 32767 and 5 to
        // 8 give 1 to 400.
        const int k = kind(random);
        mag->pixels[r][c] = static_cast<std::int16_t>(
            k < 3 ? 0 : (k == 3 ? -small(random) : (k == 4 ? large(random) : small(random))));
        bins->pixels[r][c] = static_cast<std::int16_t>(bin(random));
      }
    }
    // The third member stays null: the tests that use these levels work from the magnitudes and
    // orientation bins.
    return PyramidLevel{mag, bins, nullptr};
  }

  // Every kernel the processor offers gives the portable kernel's bits at (row, col).
  static void ExpectSameSums(const PyramidLevel& level, int row, int col, int orientationBin) {
    double expected[kDescriptorLength];
    AccumulateDescriptor(level, row, col, orientationBin, DescriptorKernel::Portable, expected);
    // A kernel the processor lacks is passed over, so a machine with only one of the two still
    // checks that one.
    for (DescriptorKernel kernel : {DescriptorKernel::Avx2, DescriptorKernel::Avx512}) {
      if (!DescriptorKernelAvailable(kernel)) continue;
      double values[kDescriptorLength];
      // Eight 0xff bytes form a NaN, so an element the kernel leaves untouched cannot match a
      // finite sum.
      std::memset(values, 0xff, sizeof values);  // every element must be written
      AccumulateDescriptor(level, row, col, orientationBin, kernel, values);
      // memcmp is stricter than ==, since it tells 0.0 from -0.0. A failed ASSERT returns from
      // this helper only, so callers must look at HasFatalFailure themselves.
      ASSERT_EQ(std::memcmp(values, expected, sizeof values), 0)
          << "kernel " << static_cast<int>(kernel) << " at (" << row << ", " << col
          << ") orientation " << orientationBin << " of a " << level.magnitude->rows << " x "
          << level.magnitude->cols << " level";
    }
  }
};

TEST_F(ExtractionPathsTest, VectorKernelsGiveThePortableSumsBitForBit) {
  if (!DescriptorKernelAvailable(DescriptorKernel::Avx2)) {
    GTEST_SKIP() << "this processor has no vector descriptor kernel";
  }
  std::mt19937 random(37);
  // Levels smaller and larger than the 23 x 23 window, so that keypoints meet one border, two
  // opposite borders, or none.
  const int sizes[][2] = {{12, 9}, {23, 23}, {30, 41}, {64, 48}};
  for (const auto& size : sizes) {
    const PyramidLevel level = RandomLevel(size[0], size[1], random);
    for (int row = 0; row < size[0]; ++row) {
      for (int col = 0; col < size[1]; ++col) {
        // The orientation changes from pixel to pixel, which mixes positions with orientations
        // without running every pair. The places below cover all orientations at three fixed
        // points.
        ExpectSameSums(level, row, col, (row * 7 + col * 3) % kOrientationBins);
        // Without this return the loops would go on after a mismatch and report one for nearly
        // every later keypoint.
        if (HasFatalFailure()) return;
      }
    }
    // Every orientation at a corner, beside a border and in the middle.
    const int places[][2] = {{0, 0}, {size[0] - 1, size[1] / 2}, {size[0] / 2, size[1] / 2}};
    for (const auto& place : places) {
      for (int bin = 0; bin < kOrientationBins; ++bin) {
        ExpectSameSums(level, place[0], place[1], bin);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(ExtractionPathsTest, VectorQuantisationGivesThePortableBytes) {
  std::mt19937 random(41);
  std::uniform_real_distribution<double> value(0.0, 5000.0);
  std::uniform_int_distribution<int> kind(0, 5);
  // The scales cover a usual one, a fractional one, one so large that elements reach the 255
  // limit, and a negative one whose bytes end at 0.
  const double scales[] = {512.0, 300.5, 1e6, -512.0};
  for (int round = 0; round < 400; ++round) {
    double values[kDescriptorLength];
    // Zeros, spread values and a few dominant ones (which the clamp cuts).
    for (double& v : values) {
      const int k = kind(random);
      // One element in six is zero, one in six reaches up to 200000, and the rest stay below 5000.
      v = k == 0 ? 0.0 : (k == 1 ? value(random) * 40.0 : value(random));
    }
    // Rounds 0, 50, 100 and so on use an all-zero vector, which has no length to divide by. Since
    // 50 % 4 is 2, these rounds meet only the scales 512 and 1e6.
    if (round % 50 == 0) std::fill(values, values + kDescriptorLength, 0.0);
    const double scale = scales[round % 4];
    std::uint8_t expected[kDescriptorLength];
    double portable[kDescriptorLength];
    // QuantizeDescriptor takes a writable array, so each kernel gets a fresh copy and the drawn
    // values stay intact for the next one.
    std::memcpy(portable, values, sizeof values);
    QuantizeDescriptor(portable, scale, DescriptorKernel::Portable, expected);
    for (DescriptorKernel kernel : {DescriptorKernel::Avx2, DescriptorKernel::Avx512}) {
      if (!DescriptorKernelAvailable(kernel)) continue;
      double copy[kDescriptorLength];
      std::memcpy(copy, values, sizeof values);
      std::uint8_t out[kDescriptorLength];
      QuantizeDescriptor(copy, scale, kernel, out);
      ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0)
          << "kernel " << static_cast<int>(kernel) << " round " << round;
      // The array left behind must agree as well as the bytes, so a kernel has to leave the same
      // doubles as the portable code.
      ASSERT_EQ(std::memcmp(copy, portable, sizeof copy), 0)
          << "kernel " << static_cast<int>(kernel) << " round " << round;
    }
  }
}

TEST_F(ExtractionPathsTest, ComputeDescriptorQuantisesThePortableSums) {
  std::mt19937 random(38);
  const PyramidLevel level = RandomLevel(40, 40, random);
  for (int bin = 0; bin < kOrientationBins; ++bin) {
    double values[kDescriptorLength];
    AccumulateDescriptor(level, 20, 20, bin, DescriptorKernel::Portable, values);
    std::uint8_t expected[kDescriptorLength];
    QuantizeDescriptor(values, 512.0, DescriptorKernel::Portable, expected);
    std::uint8_t out[kDescriptorLength];
    // ComputeDescriptor takes no kernel argument, so whatever it uses must give the portable
    // bytes. At (20, 20) a 23 x 23 window spans 9 to 31 and lies inside the 40 x 40 level; borders
    // are left to the kernel test.
    ComputeDescriptor(level, 20, 20, bin, 512.0, out);
    ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0) << "orientation " << bin;
  }
}

TEST_F(ExtractionPathsTest, RowSearchFindsExactlyThePixelsThatAreKeypoints) {
  RecognizerImage* scene = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  ASSERT_NE(scene, nullptr);
  RecognizerImage* image = testing::CopyBlock(*scene, 40, 40, 120, 150, POOL_CALLER);
  const Pyramid pyramid = BuildPyramid(*image, true, POOL_IMAGE);
  // The search below visits levels 1 to levelCount - 3, so four levels are the fewest that give it
  // one to visit.
  ASSERT_GE(pyramid.levelCount, 4);
  // Thresholds the vector pass takes (integers, fractions, none passing), the plain loop's, and
  // thresholds just below, at and just above the values of a few keypoints.
  std::vector<double> thresholds = {0.0,    1.0,     300.0, 327.68000231933594,
                                    2000.5, 32766.5, -1.0,  40000.0};
  const RecognizerImage& firstDog = *pyramid.levels[1].dog;
  for (int row = 5, picked = 0; row < firstDog.rows - 5 && picked < 6; ++row) {
    for (int col = 5; col < firstDog.cols - 5 && picked < 6; col += 3) {
      if (!IsKeypoint(pyramid, 1, row, col, 0.0, 1.0)) continue;
      const int value = std::abs(firstDog.pixels[row][col]);
      // A value of 400 adds 399, 399.75, 400 and 400.5. The test is strictly greater, so the first
      // two let the pixel through and the last two reject it.
      thresholds.insert(thresholds.end(), {value - 1.0, value - 0.25, value * 1.0, value + 0.5});
      ++picked;
      row += 4;
    }
  }
  const double ringFactors[] = {0.8, 1.0};
  const int border = 5;
  long found = 0;
  for (double threshold : thresholds) {
    for (double ringFactor : ringFactors) {
      for (int level = 1; level <= pyramid.levelCount - 3; ++level) {
        const RecognizerImage& dog = *pyramid.levels[level].dog;
        for (int row = border; row <= dog.rows - 1 - border; ++row) {
          std::vector<int> expected;
          for (int col = border; col <= dog.cols - 1 - border; ++col) {
            if (IsKeypoint(pyramid, level, row, col, threshold, ringFactor)) {
              expected.push_back(col);
            }
          }
          // Whole rows and short pieces, so that both the vector pass and its tail run.
          for (int piece : {dog.cols, 11, 8, 3}) {
            std::vector<int> got;
            for (int first = border; first <= dog.cols - 1 - border; first += piece) {
              // Both ends are inclusive, and the last piece is cut at the border. From column 5,
              // pieces of 11 cover 5 to 15, then 16 to 26.
              const int last = std::min(first + piece - 1, dog.cols - 1 - border);
              // The buffer has room for every column of the piece to be a keypoint. RowKeypoints
              // returns how many it wrote, and only that prefix is kept.
              std::vector<int> cols(static_cast<std::size_t>(last - first + 1));
              const int count = RowKeypoints(pyramid, level, row, first, last, threshold,
                                             ringFactor, cols.data());
              got.insert(got.end(), cols.begin(), cols.begin() + count);
            }
            // The joined pieces must equal the full list in ascending column order, so a column
            // lost or repeated where two pieces meet fails here.
            ASSERT_EQ(got, expected) << "threshold " << threshold << " ring " << ringFactor
                                     << " level " << level << " row " << row << " pieces of "
                                     << piece;
          }
          // A keypoint counts again for each threshold and ring factor that accepts it, so this is
          // a number of comparisons, not of distinct points.
          found += static_cast<long>(expected.size());
        }
      }
    }
  }
  EXPECT_GT(found, 200);  // the comparison saw keypoints
}

TEST_F(ExtractionPathsTest, GradientHistogramSumsTheDiscInWindowOrderEverywhere) {
  std::mt19937 random(40);
  // Usable pixels stop two short of the size, so 7 rows leave only rows 0 to 4, and the disc is
  // cut on both sides at once.
  const int sizes[][2] = {{7, 30}, {21, 21}, {34, 27}};
  for (const auto& size : sizes) {
    const PyramidLevel level = RandomLevel(size[0], size[1], random);
    const RecognizerImage& mag = *level.magnitude;
    for (int row = 0; row < size[0]; ++row) {
      for (int col = 0; col < size[1]; ++col) {
        // The histogram as its header states it, one window pixel at a time.
        OrientationHistogram expected{};
        for (int di = -kOrientationRadius; di <= kOrientationRadius; ++di) {
          for (int dj = -kOrientationRadius; dj <= kOrientationRadius; ++dj) {
            const int r = row + di;
            const int c = col + dj;
            const int d2 = di * di + dj * dj;
            // The limit 81.5 keeps offset (9, 0), where d2 is 81, and drops (9, 1), where it is
            // 82. Pixels in the last two rows and columns are left out, though such a pixel may
            // still be the centre.
            if (!(d2 < 81.5) || r < 0 || r >= mag.rows - 2 || c < 0 || c >= mag.cols - 2) continue;
            const int m = mag.pixels[r][c];
            if (m <= 0) continue;
            // The weight falls with distance: at 3 pixels d2 is 9 and exp(-0.5) is about 0.607.
            // DetExp is used because a differently rounded exponential would break the byte
            // comparison, as would adding the pixels in another order.
            expected.bins[level.orientation->pixels[r][c]] += m * DetExp(-d2 / 18.0);
          }
        }
        const OrientationHistogram h = GradientHistogram(level, row, col);
        ASSERT_EQ(std::memcmp(h.bins, expected.bins, sizeof h.bins), 0)
            << "at (" << row << ", " << col << ") of a " << size[0] << " x " << size[1] << " level";
      }
    }
  }
}

TEST_F(ExtractionPathsTest, WideGradientsGiveTheNarrowBits) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> near(-3, 3);
  std::uniform_int_distribution<int> kind(0, 3);
  // Very short rows and lengths with different remainders make the wide pass meet its row ends in
  // different ways.
  for (int cols : {2, 5, 8, 9, 10, 17, 40, 101}) {
    const int rows = 7;
    RecognizerImage* image = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    // Flat patches (zero and tiny differences, ties of |dx| and |dy|) among extremes.
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const int k = kind(random);
        // Three pixels in four lie between 997 and 1003, so their differences are at most 6 and
        // often tie. The others span the full range, where a difference can reach 65535 and no
        // longer fits 16 bits.
        image->pixels[r][c] = static_cast<std::int16_t>(k == 0 ? any(random) : 1000 + near(random));
      }
    }
    // The copy must be taken before either run, because the first argument is itself compared
    // after the call and each run needs its own untouched pixels.
    RecognizerImage* narrow = testing::CopyBlock(*image, 0, 0, rows, cols, POOL_IMAGE);
    RecognizerImage* narrowBins = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    RecognizerImage* wideBins = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    // Only the last argument differs between the two calls: false for the narrow run, true for the
    // wide one.
    ComputeGradientsWith(*narrow, *narrowBins, true, false);
    ComputeGradientsWith(*image, *wideBins, true, true);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        ASSERT_EQ(image->pixels[r][c], narrow->pixels[r][c]) << r << ", " << c << " of " << cols;
        ASSERT_EQ(wideBins->pixels[r][c], narrowBins->pixels[r][c]) << r << ", " << c;
      }
    }
  }
}

TEST_F(ExtractionPathsTest, BlurPathsGiveTheirFormulasBits) {
  std::mt19937 random(43);
  std::uniform_int_distribution<int> any(-32768, 32767);
  for (int cols : {1, 6, 7, 16, 22, 23, 38, 101}) {
    for (int rows : {1, 7, 12}) {
      RecognizerImage* image = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) image->pixels[r][c] = static_cast<std::int16_t>(any(random));
      }
      RecognizerImage* narrow = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
      RecognizerImage* wide = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
      // With the third argument true, the narrow and wide runs are compared only with each other.
      // With it false, both are compared with the loop below, so the two formulas are never
      // required to agree.
      BlurImageWith(*image, *narrow, true, false);
      BlurImageWith(*image, *wide, true, true);
      // The plain formula as its header states it, one pixel at a time.
      const double weights[] = {0.03, 0.105, 0.222, 0.286, 0.222, 0.105, 0.03};
      // Taps outside the image repeat its edge pixel. At row 0 taps -3 to -1 fall on row 0, which
      // then weighs 0.03 + 0.105 + 0.222 + 0.286 = 0.643. In an image of one row all seven taps
      // hit the same pixel.
      auto clampTo = [](int v, int size) { return std::clamp(v, 0, size - 1); };
      std::vector<std::int16_t> columns(static_cast<std::size_t>(rows * cols));
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
          double sum = 0.0;
          for (int k = 0; k < 7; ++k) {
            sum += weights[k] * image->pixels[clampTo(r + k - 3, rows)][c];
          }
          // The column pass is cut to 16 bits before the row pass reads it. Carrying the double
          // over would change some final pixels.
          columns[static_cast<std::size_t>(r * cols + c)] = TruncToInt16(sum);
        }
      }
      RecognizerImage* plain = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
      RecognizerImage* plainNarrow = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
      BlurImageWith(*image, *plain, false, true);
      BlurImageWith(*image, *plainNarrow, false, false);
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
          ASSERT_EQ(wide->pixels[r][c], narrow->pixels[r][c])
              << r << ", " << c << " of " << rows << " x " << cols;
          double sum = 0.0;
          for (int k = 0; k < 7; ++k) {
            const int tap = clampTo(c + k - 3, cols);
            sum += weights[k] * columns[static_cast<std::size_t>(r * cols + tap)];
          }
          ASSERT_EQ(plain->pixels[r][c], TruncToInt16(sum))
              << r << ", " << c << " of " << rows << " x " << cols;
          ASSERT_EQ(plainNarrow->pixels[r][c], TruncToInt16(sum))
              << r << ", " << c << " of " << rows << " x " << cols;
        }
      }
    }
  }
}

TEST_F(ExtractionPathsTest, HistogramSmoothingFollowsTheInPlaceOrder) {
  std::mt19937 random(44);
  std::uniform_real_distribution<double> value(0.0, 1e5);
  for (int round = 0; round < 200; ++round) {
    OrientationHistogram h;
    // Every third round uses whole numbers from 0 to 9, so equal neighbours and zeros turn up
    // often.
    for (double& b : h.bins) b = round % 3 == 0 ? std::floor(value(random) / 1e4) : value(random);
    // In place, bin 0 first: each bin takes the previous bin's old value and the next bin's
    // current one (for the last bin, bin 0's smoothed value).
    OrientationHistogram expected = h;
    // Bin 0 needs the last bin as it was before smoothing, so it is saved ahead of the loop.
    double previousOld = expected.bins[kOrientationBins - 1];
    for (int i = 0; i < kOrientationBins; ++i) {
      const double old = expected.bins[i];
      const double next = expected.bins[(i + 1) % kOrientationBins];
      // With bins 2, 0, ..., 0, 8 the first becomes 0.25 * (8 + 0) + 1 = 3. The second uses the
      // old 2 and becomes 0.5. The last sees the new 3 and becomes 0.25 * (0 + 3) + 4 = 4.75,
      // where the old 2 would give 4.5.
      expected.bins[i] = 0.25 * (previousOld + next) + 0.5 * old;
      previousOld = old;
    }
    SmoothHistogram(h);
    ASSERT_EQ(std::memcmp(h.bins, expected.bins, sizeof h.bins), 0) << "round " << round;
  }
}

TEST_F(ExtractionPathsTest, KeypointTestFollowsItsStatedRules) {
  RecognizerImage* scene = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  ASSERT_NE(scene, nullptr);
  const Pyramid pyramid = BuildPyramid(*scene, true, POOL_IMAGE);
  // The rules as extrema.h states them, the ring's points turned one step at a time.
  auto beyond = [](int sample, double v) { return v > 0 ? sample > v : sample < v; };
  // An equal sample is not beyond v, so the centre pixel never rejects itself and a pixel may tie
  // with its neighbours.
  auto blockPasses = [&](const RecognizerImage& dog, int row, int col, int v) {
    for (int r = row - 1; r <= row + 1; ++r) {
      for (int c = col - 1; c <= col + 1; ++c) {
        if (beyond(dog.pixels[r][c], v)) return false;
      }
    }
    return true;
  };
  auto isKeypoint = [&](int level, int row, int col, double threshold, double ringFactor) {
    const RecognizerImage& dog = *pyramid.levels[level].dog;
    const int v = dog.pixels[row][col];
    // The strict comparison rejects v = 0 even at threshold 0, so the sign that picks maximum or
    // minimum is settled. Neighbouring levels differ by a factor of 1.5: row 10 maps to row 15 of
    // the level before and row 6 of the level after.
    if (!(std::abs(v) > threshold) || !blockPasses(dog, row, col, v) ||
        !blockPasses(*pyramid.levels[level - 1].dog, (3 * row + 1) / 2, (3 * col + 1) / 2, v) ||
        !blockPasses(*pyramid.levels[level + 1].dog, 2 * row / 3, 2 * col / 3, v)) {
      return false;
    }
    // The ring starts 3 pixels to the right and is turned by 9 degrees forty times, one full
    // circle.
    double u = 3.0;
    double w = 0.0;
    for (int k = 0; k < 40; ++k) {
      // For a keypoint at (10, 10) the first point is (11, 14): adding 0.5 twice and truncating
      // puts it past the plain rounded position.
      const int r = TruncToInt(row + w + 0.5 + 0.5);
      const int c = TruncToInt(col + u + 0.5 + 0.5);
      // Points outside the image are skipped rather than counted against the keypoint. With v =
      // 100 and factor 0.8 a ring sample above 80 rejects it, while the blocks tolerate samples up
      // to 100.
      if (r >= 0 && r < dog.rows && c >= 0 && c < dog.cols &&
          beyond(dog.pixels[r][c], ringFactor * v)) {
        return false;
      }
      // The new u waits in nu because the next line still needs the old one.
      const double nu = u * 0x1.f9b2493fe0028p-1 - w * 0x1.4060b6c94557ap-3;
      w = u * 0x1.4060b6c94557ap-3 + w * 0x1.f9b2493fe0028p-1;
      u = nu;
    }
    return true;
  };
  long found = 0;
  for (double ringFactor : {0.8, 1.0}) {
    for (int level = 1; level <= pyramid.levelCount - 3; ++level) {
      const RecognizerImage& dog = *pyramid.levels[level].dog;
      // Row 2 maps to row 1 of the coarser level, whose block then starts at row 0. Row 1 would
      // map to row 0 and make the reference read row -1.
      for (int row = 2; row <= dog.rows - 3; ++row) {  // rows and columns from 2: the ring's
        for (int col = 2; col <= dog.cols - 3; ++col) {  // offsets meet truncation below 4
          const bool expected = isKeypoint(level, row, col, 0.0, ringFactor);
          // Every position is compared, so a pixel wrongly accepted fails just as a missed
          // keypoint does.
          ASSERT_EQ(IsKeypoint(pyramid, level, row, col, 0.0, ringFactor), expected)
              << "level " << level << " at (" << row << ", " << col << ") ring " << ringFactor;
          found += expected;
        }
      }
    }
  }
  EXPECT_GT(found, 200);
}

}  // namespace
}  // namespace orvo::recognizer
