// The plain-array kernels: thresholds, order statistic, statistics, products and reductions.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vision/mat_kernels.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Exercises the array kernels on small row-major matrices, taking expected values from hand-worked
// numbers, a sort, or the defining sums written out as loops. Random supplies seeded inputs, so a
// failure repeats. Several routines are also run with the output on top of an input, where the
// separate result has to be computed first for comparison. Refusals are checked through the return
// value together with the text captured from stderr, or from stdout for the allocator, and capture
// must begin before the call it observes.
std::vector<double> Random(int n, unsigned seed, double low = -10.0, double high = 10.0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> v(n);
  for (double& x : v) x = value(random);
  return v;
}

TEST(MatThresholdTest, EachOperationAgainstItsTest) {
  // The values bracket the tolerance of kEqual, which accepts 0.5 + 1e-13 but not 0.5 + 1e-11. The
  // other operations compare exactly, so 0.5 + 1e-13 passes as equal and as greater, yet fails
  // kLessEqual.
  const std::vector<double> in = {0.4, 0.5, 0.5 + 1e-13, 0.5 + 1e-11, 0.6};
  struct Case {
    int op;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {kLess, {1, 0, 0, 0, 0}},         {kLessEqual, {1, 1, 0, 0, 0}},
      {kEqual, {0, 1, 1, 0, 0}},        {kGreaterEqual, {0, 1, 1, 1, 1}},
      {kGreater, {0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<double> out(in.size(), -1.0);
    std::vector<int> outInt(in.size(), -1);
    int count = -1, countInt = -1;
    ASSERT_EQ(mat_thr(1, 5, in.data(), 0.5, c.op, out.data(), &count), 0);
    // The same five values are passed as 5 x 1 here and 1 x 5 above; the shape must not affect the
    // result.
    ASSERT_EQ(mat_thr_di(5, 1, in.data(), 0.5, c.op, outInt.data(), &countInt), 0);
    EXPECT_EQ(out, c.expected) << "op " << c.op;
    EXPECT_EQ(count, std::count(c.expected.begin(), c.expected.end(), 1.0));
    EXPECT_EQ(countInt, count);
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(outInt[i], c.expected[i]);
    // The comparison form against an array of thresholds.
    const std::vector<double> half(in.size(), 0.5);
    ASSERT_EQ(mat_compare(1, 5, in.data(), half.data(), c.op, out.data(), &count), 0);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MatThresholdTest, AnUnknownOperationIsRefusedAndLeavesTheOutput) {
  const double in[2] = {1.0, 2.0};
  double out[2] = {7.0, 7.0};
  int count = 7;
  CaptureStderr();
  EXPECT_EQ(mat_thr(1, 2, in, 0.5, 3, out, &count), -1);
  EXPECT_EQ(GetCapturedStderr(), "ERROR (mat_thr): invalid op code 3\n");
  EXPECT_EQ(out[0], 7.0);
  // A refused operation leaves the count alone too, so callers must look at the status before
  // using it.
  EXPECT_EQ(count, 7);
  // An empty array counts nothing.
  EXPECT_EQ(mat_thr(0, 2, in, 0.5, kGreater, out, &count), 0);
  // An empty array is a success and does store the count, replacing the earlier 7.
  EXPECT_EQ(count, 0);
}

TEST(KthSmallestTest, SelectsByOrderAndRefusesBadArguments) {
  const std::vector<double> values = {5, 1, 4, 2, 3};
  for (int k = 0; k < 5; ++k) {
    // The selection works on a mutable array, so a fresh copy keeps one k from depending on the
    // order left by the previous one.
    std::vector<double> a = values;
    EXPECT_EQ(kth_smallest(a.data(), 5, k), k + 1.0);
  }
  double one = 42.0;
  EXPECT_EQ(kth_smallest(&one, 1, 0), 42.0);
  // Against a sort, with many repeated values.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::vector<double> a = Random(101 + seed, seed, 0.0, 5.0);
    // Flooring values from 0 .. 5 leaves at most a handful of distinct numbers among more than a
    // hundred elements, which tests partitioning on repeats.
    for (double& x : a) x = std::floor(x);
    // The sorted copy has to be taken before kth_smallest is given the array.
    std::vector<double> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    const int k = static_cast<int>(seed * 7 % a.size());
    EXPECT_EQ(kth_smallest(a.data(), static_cast<int>(a.size()), k), sorted[k]);
  }
  double a[3] = {1, 2, 3};
  // In turn: an empty array, k one past the last index, a negative k and a negative n.
  for (auto [n, k] : {std::pair{0, 0}, {3, 3}, {3, -1}, {-2, 0}}) {
    CaptureStderr();
    // 0.0 can also be a genuine result, so only the message tells a refusal apart.
    EXPECT_EQ(kth_smallest(a, n, k), 0.0);
    EXPECT_EQ(GetCapturedStderr(), "ERROR (kth_smallest): invalid n = " + std::to_string(n) +
                                       ", k = " + std::to_string(k) + "\n");
  }
}

TEST(MeanStdTest, StatisticsWithoutNotANumber) {
  double mean = 0, sd = 0;
  const double ramp[4] = {1, 2, 3, 4};
  ASSERT_EQ(mat_mean_std(2, 2, ramp, &mean, &sd), 0);
  EXPECT_DOUBLE_EQ(mean, 2.5);
  // The divisor is n - 1: the squared distances from 2.5 add up to 5, over 3 for four values.
  EXPECT_DOUBLE_EQ(sd, std::sqrt(5.0 / 3.0));
  // Constant arrays whose variance can round below zero give a deviation of 0 or more,
  // never NaN.
  for (double value : {0.1, 1.0 / 3.0, 1e8 + 0.3, 123.456, 0.5}) {
    const std::vector<double> constant(37, value);
    ASSERT_EQ(mat_mean_std(1, 37, constant.data(), &mean, &sd), 0);
    EXPECT_FALSE(std::isnan(sd)) << value;
    // Rounding error grows with the value, so the bound is relative; for 1e8 + 0.3 it is about
    // 100.
    EXPECT_LT(sd, 1e-6 * value) << value;
  }
  // 0.5 and its square are exact in binary, so the deviation comes out as exactly 0 and the
  // refusal is certain. A value such as 0.1 could leave a tiny remainder.
  const std::vector<double> halves(8, 0.5);
  std::vector<double> out(37);
  CaptureStderr();
  EXPECT_EQ(mat_normalize(2, 4, halves.data(), &mean, &sd, out.data()), -1);
  EXPECT_EQ(GetCapturedStderr(), "ERROR (mat_normalize): standard deviation is 0\n");
  CaptureStderr();
  // One element would make the divisor n - 1 zero.
  EXPECT_EQ(mat_mean_std(1, 1, ramp, &mean, &sd), -1);
  EXPECT_NE(GetCapturedStderr().find("ERROR (mat_mean_std)"), std::string::npos);

  const std::vector<double> a = Random(30, 3);
  ASSERT_EQ(mat_normalize(5, 6, a.data(), &mean, &sd, out.data()), 0);
  double sum = 0, squares = 0;
  // Only 30 of the 37 elements belong to the result; the rest are still 0 from construction and
  // add nothing.
  for (double x : out) sum += x, squares += x * x;
  EXPECT_NEAR(sum, 0.0, 1e-12);
  // The normalised values have unit sum of squares, not unit variance, which would give 29 here.
  EXPECT_NEAR(squares, 1.0, 1e-12);
}

TEST(MatProductTest, ProductsAgreeWithTheDefinitionAlsoInPlace) {
  const int m = 4, k = 3, n = 4;
  const std::vector<double> A = Random(m * k, 1), B = Random(k * n, 2);
  std::vector<double> C(m * n);
  ASSERT_EQ(mat_mult(m, k, A.data(), k, n, B.data(), C.data()), 0);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0;
      for (int l = 0; l < k; ++l) sum += A[i * k + l] * B[l * n + j];
      EXPECT_DOUBLE_EQ(C[i * n + j], sum);
    }
  }
  // C the same array as A (square case) gives the same product.
  std::vector<double> S = Random(9, 4), T = Random(9, 5), separate(9);
  ASSERT_EQ(mat_mult(3, 3, S.data(), 3, 3, T.data(), separate.data()), 0);
  // C overlaps A, whose row is still needed while the elements of the product row are formed. This
  // call destroys S, so the separate product comes first.
  ASSERT_EQ(mat_mult(3, 3, S.data(), 3, 3, T.data(), S.data()), 0);
  EXPECT_EQ(S, separate);
  CaptureStderr();
  // Three columns against two rows cannot be multiplied.
  EXPECT_EQ(mat_mult(2, 3, A.data(), 2, 2, B.data(), C.data()), -1);
  EXPECT_EQ(GetCapturedStderr(), "ERROR (mat_mult): dimension mismatch\n");

  // Transposes, in place as well.
  std::vector<double> R = Random(6, 6), Rt(6);
  ASSERT_EQ(mat_transpose(2, 3, R.data(), Rt.data()), 0);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Rt[c * 2 + r], R[r * 3 + c]);
  }
  // In place, a 2 x 3 array becomes 3 x 2, so elements move to new offsets and swapping mirrored
  // pairs would not be enough.
  ASSERT_EQ(mat_transpose(2, 3, R.data(), R.data()), 0);
  EXPECT_EQ(R, Rt);

  // A X A^T and X^T A X.
  const std::vector<double> Am = Random(2 * 3, 7), X = Random(3 * 3, 8);
  std::vector<double> axat(4), xtax(9);
  ASSERT_EQ(mat_axat(2, 3, Am.data(), X.data(), axat.data()), 0);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      double sum = 0;
      for (int a = 0; a < 3; ++a) {
        // X is random and not symmetric, so using it transposed would change the sum and fail.
        for (int b = 0; b < 3; ++b) sum += Am[i * 3 + a] * X[a * 3 + b] * Am[j * 3 + b];
      }
      EXPECT_NEAR(axat[i * 2 + j], sum, 1e-10);
    }
  }
  const std::vector<double> Xr = Random(3 * 2, 9), Aq = Random(3 * 3, 10);
  std::vector<double> xa(4);
  ASSERT_EQ(mat_xtax(3, 2, Xr.data(), Aq.data(), xa.data()), 0);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      double sum = 0;
      for (int a = 0; a < 3; ++a) {
        // Here the outer factor is transposed on the left: Xr is 3 x 2, so i and j pick columns
        // and the result is 2 x 2.
        for (int b = 0; b < 3; ++b) sum += Xr[a * 2 + i] * Aq[a * 3 + b] * Xr[b * 2 + j];
      }
      EXPECT_NEAR(xa[i * 2 + j], sum, 1e-10);
    }
  }
}

TEST(MatReductionTest, SumsRunningSumsAndExtremesAlongEachDirection) {
  const double A[6] = {1, 5, 2,
                       4, 3, 6};
  double out[6];
  // Direction 0 reduces the whole matrix to one number, 1 runs down the columns and gives three,
  // and 2 runs along the rows and gives two. The middle column, for instance, sums to 5 + 3 = 8.
  ASSERT_EQ(mat_sum(2, 3, A, 0, out), 0);
  EXPECT_EQ(out[0], 21);
  ASSERT_EQ(mat_sum(2, 3, A, 1, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{5, 8, 8}));
  ASSERT_EQ(mat_sum(2, 3, A, 2, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 2), (std::vector<double>{8, 13}));
  // Running sums keep the 2 x 3 shape: going down, the second row becomes 1 + 4, 5 + 3 and 2 + 6.
  ASSERT_EQ(mat_cumsum(2, 3, A, 1, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 5, 2, 5, 8, 8}));
  ASSERT_EQ(mat_cumsum(2, 3, A, 2, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 6, 8, 4, 7, 13}));
  ASSERT_EQ(mat_max(2, 3, A, 0, out), 0);
  EXPECT_EQ(out[0], 6);
  ASSERT_EQ(mat_max(2, 3, A, 1, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{4, 5, 6}));
  ASSERT_EQ(mat_min(2, 3, A, 2, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 2), (std::vector<double>{1, 3}));
  for (auto routine : {mat_sum, mat_max, mat_min}) {
    CaptureStderr();
    EXPECT_EQ(routine(2, 3, A, 3, out), -1);
    // Only the shared tail of the message is matched.
    EXPECT_NE(GetCapturedStderr().find("invalid parameter, k = 3\n"), std::string::npos);
  }
  CaptureStderr();
  // Direction 0 is valid for mat_sum but refused here.
  EXPECT_EQ(mat_cumsum(2, 3, A, 0, out), -1);
  EXPECT_EQ(GetCapturedStderr(), "ERROR (mat_cumsum): invalid parameter, k = 0\n");
}

TEST(SafeAllocTest, RefusesSizesThatOverflowOrAreNegative) {
  CaptureStdout();
  // The product is nearly twice SIZE_MAX, so it has to be refused before a wrapped size can reach
  // the allocator.
  EXPECT_EQ(safe_alloc_bytes(SIZE_MAX / 2, 4, false, "owner", "what"), nullptr);
  EXPECT_EQ(safe_alloc(-1, 8, 1, "icluster", "equiv"), nullptr);
  EXPECT_EQ(GetCapturedStdout(),
            "ERROR (owner): couldn't malloc space for what\n"
            "ERROR (icluster): couldn't malloc space for equiv\n");
  // Large int counts are multiplied without wrapping; zero-filled memory is zero.
  auto* block = static_cast<unsigned char*>(safe_alloc(1 << 12, 1 << 8, 1, "o", "w"));
  ASSERT_NE(block, nullptr);
  // 4096 items of 256 bytes make 2^20 bytes, and the third argument of 1 asked for them to be
  // zeroed.
  EXPECT_EQ(std::count(block, block + (1 << 20), 0), 1 << 20);
  // The caller owns the block and releases it with free, not delete.
  std::free(block);
}

}  // namespace
}  // namespace orvo::vision
