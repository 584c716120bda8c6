// The vector routines against the reference BLAS, with positive and negative increments.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vision/blas1.h"
#include "vision/tests/reference_lapack.h"

namespace orvo::vision {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Runs the vector routines beside the reference BLAS on identical random data and compares the
// results. Random supplies seeded vectors, Length sizes them for the longest stride in a case, and
// the tests give both libraries their own copies of whatever gets overwritten. Whole vectors are
// compared afterwards, so a write into the gaps between strided elements also shows. Copy, swap,
// axpy and scal must agree bit for bit, while sums, norms and rotations get a rounding allowance
// through ExpectUlps. A last test fixes the return values and printed lines for bad counts.
std::vector<double> Random(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  std::vector<double> v(n);
  for (double& x : v) x = value(random);
  return v;
}

// Within a few units in the last place of the larger magnitude.
void ExpectUlps(double actual, double expected, double scale) {
  // The scale has to reflect the size of the terms, not of the result, because cancellation can
  // leave a small sum with a large rounding error. A scale of 100 allows about 1.8e-13.
  EXPECT_NEAR(actual, expected, 8 * std::numeric_limits<double>::epsilon() * scale);
}

struct Strides {
  int n, incx, incy;
};
const Strides kStrides[] = {{1, 1, 1},  {7, 1, 1},   {13, 2, 3},  {9, -1, 1},
                            {9, 2, -3}, {11, -2, -1}, {16, 3, 1}, {5, 1, -2}};

// A strided vector spans 1 + (n - 1) * |inc| elements, so this is always enough. For {9, 2, -3} it
// gives 28, where 25 are needed.
std::size_t Length(const Strides& s) {
  return static_cast<std::size_t>(s.n) * std::max(std::abs(s.incx), std::abs(s.incy)) + 1;
}

TEST(Blas1Test, TwoVectorRoutinesMatchTheReference) {
  unsigned seed = 1;
  for (const Strides& s : kStrides) {
    SCOPED_TRACE(::testing::Message() << "n " << s.n << " incx " << s.incx << " incy " << s.incy);
    const std::vector<double> x = Random(static_cast<int>(Length(s)), seed++);
    const std::vector<double> y0 = Random(static_cast<int>(Length(s)), seed++);
    // Values of y stay within 100 in magnitude, so this sum bounds the total of |x * y| that ddot
    // adds up.
    double scale = 0;
    for (double v : x) scale += std::fabs(v) * 100.0;

    ExpectUlps(ddot(s.n, x.data(), s.incx, y0.data(), s.incy),
               ddot_(&s.n, x.data(), &s.incx, y0.data(), &s.incy), scale);

    const double a = 0.375;
    std::vector<double> mine = y0, theirs = y0;
    ASSERT_EQ(daxpy(s.n, a, x.data(), s.incx, mine.data(), s.incy), 0);
    daxpy_(&s.n, &a, x.data(), &s.incx, theirs.data(), &s.incy);
    EXPECT_EQ(mine, theirs);

    mine = y0, theirs = y0;
    ASSERT_EQ(dcopy(s.n, x.data(), s.incx, mine.data(), s.incy), 0);
    dcopy_(&s.n, x.data(), &s.incx, theirs.data(), &s.incy);
    EXPECT_EQ(mine, theirs);

    // A swap writes both vectors, so x needs copies too; x itself must stay intact for the
    // rotation below.
    std::vector<double> mx = x, tx = x;
    mine = y0, theirs = y0;
    ASSERT_EQ(dswap(s.n, mx.data(), s.incx, mine.data(), s.incy), 0);
    dswap_(&s.n, tx.data(), &s.incx, theirs.data(), &s.incy);
    EXPECT_EQ(mine, theirs);
    EXPECT_EQ(mx, tx);

    const double c = 0.6, sn = 0.8;
    mx = x, tx = x, mine = y0, theirs = y0;
    ASSERT_EQ(drot(s.n, mx.data(), s.incx, mine.data(), s.incy, c, sn), 0);
    drot_(&s.n, tx.data(), &s.incx, theirs.data(), &s.incy, &c, &sn);
    for (std::size_t i = 0; i < mx.size(); ++i) {
      ExpectUlps(mx[i], tx[i], 100.0);
      ExpectUlps(mine[i], theirs[i], 100.0);
    }
  }
}

TEST(Blas1Test, OneVectorRoutinesMatchTheReferenceForPositiveIncrements) {
  unsigned seed = 100;
  for (const Strides& s : kStrides) {
    // Reference routines such as dasum and idamax return 0 for increments below 1, which leaves
    // nothing to compare.
    if (s.incx < 1) continue;
    SCOPED_TRACE(::testing::Message() << "n " << s.n << " incx " << s.incx);
    const std::vector<double> x = Random(static_cast<int>(Length(s)), seed++);
    ExpectUlps(dasum(s.n, x.data(), s.incx), dasum_(&s.n, x.data(), &s.incx), 100.0 * s.n);
    ExpectUlps(dnrm2(s.n, x.data(), s.incx), dnrm2_(&s.n, x.data(), &s.incx), 100.0 * s.n);
    // The reference index counts from 1 and this one from 0.
    EXPECT_EQ(idamax(s.n, x.data(), s.incx), idamax_(&s.n, x.data(), &s.incx) - 1);
    const double a = -1.25;
    std::vector<double> mine = x, theirs = x;
    ASSERT_EQ(dscal(s.n, a, mine.data(), s.incx), 0);
    dscal_(&s.n, &a, theirs.data(), &s.incx);
    EXPECT_EQ(mine, theirs);
  }
  // Magnitudes 3 and 3 tie, so the first, at index 1, wins although the value 3 at index 2 is
  // greater.
  const double tie[3] = {1, -3, 3};
  EXPECT_EQ(idamax(3, tie, 1), 1);
  const double v[2] = {3, 4};
  EXPECT_EQ(dnrm2(2, v, 1), 5.0);
}

TEST(Blas1Test, GivensSetUpMatchesTheReference) {
  // The pairs vary the signs and which magnitude is larger, and include zeros. Squaring 1e-300
  // underflows and squaring 1e300 overflows, so those two pairs need a scaled computation.
  const double pairs[][2] = {{3, 4},  {4, 3},  {-3, 4}, {3, -4}, {0, 5},     {5, 0},
                             {0, 0},  {-2, -2}, {1e-300, 1e-300}, {1e300, -3e299}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(::testing::Message() << pair[0] << ", " << pair[1]);
    double a = pair[0], b = pair[1], c, s;
    double ra = pair[0], rb = pair[1], rc, rs;
    ASSERT_EQ(drotg(&a, &b, &c, &s), 0);
    drotg_(&ra, &rb, &rc, &rs);
    // drotg overwrites a with the rotated length and b with the reconstruction value. For {0, 0}
    // the tolerance becomes 0, so the match must be exact.
    ExpectUlps(a, ra, std::fabs(ra));
    ExpectUlps(c, rc, 1.0);
    ExpectUlps(s, rs, 1.0);
    ExpectUlps(b, rb, std::fabs(rb));
  }
}

TEST(Blas1Test, BadCountsWriteOneLineEach) {
  double x[2] = {1, 2}, y[2] = {3, 4};
  CaptureStdout();
  EXPECT_EQ(daxpy(0, 1.0, x, 1, y, 1), -1);
  EXPECT_EQ(dcopy(-1, x, 1, y, 1), -1);
  // ddot and dasum return a value rather than a status, so a refused count yields 0.0; idamax
  // yields -1, which cannot be an index.
  EXPECT_EQ(ddot(-2, x, 1, y, 1), 0.0);
  EXPECT_EQ(dasum(0, x, 1), 0.0);
  EXPECT_EQ(dswap(0, x, 1, y, 1), -1);
  EXPECT_EQ(idamax(0, x, 1), -1);
  EXPECT_EQ(dscal(0, 2.0, x, 1), -1);
  EXPECT_EQ(drot(-1, x, 1, y, 1, 1.0, 0.0), -1);
  EXPECT_EQ(GetCapturedStdout(),
            "ERROR (daxpy): n = 0 < 0\n"
            "ERROR (dcopy): n = -1 < 0\n"
            "ERROR (ddot): n = -2 < 0\n"
            "ERROR (dasum): n = 0 <= 0\n"
            "ERROR (dswap): n = 0 <= 0\n"
            "ERROR (idamax): n = 0 <= 0\n"
            "ERROR (dscal): n = 0 < 0\n"
            "ERROR (drot): n = -1 < 0\n");
  // Counts the routines accept quietly.
  EXPECT_EQ(ddot(0, x, 1, y, 1), 0.0);
  EXPECT_EQ(dnrm2(0, x, 1), 0.0);
  // A count of 0 succeeds here, while drot refused -1 above and dswap and dscal refuse 0 as well.
  EXPECT_EQ(drot(0, x, 1, y, 1, 1.0, 0.0), 0);
}

}  // namespace
}  // namespace orvo::vision
