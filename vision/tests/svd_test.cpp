// The decomposition against LAPACK's dgesvd, the pseudo-inverse's defining identities and the
// planar warp fit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vision/svd.h"
#include "vision/tests/reference_lapack.h"
#include "vision/warp.h"

namespace orvo::vision {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using Dense = std::vector<double>;

// The generator is seeded by the caller, so a failing matrix can be produced again from its seed.
Dense Random(int m, int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Dense a(static_cast<std::size_t>(m) * n);
  for (double& x : a) x = value(random);
  return a;
}

// An m x n matrix of rank r: the product of random m x r and r x n factors.
Dense RankDeficient(int m, int n, int r, unsigned seed) {
  // The right factor uses seed + 1 to differ from the left one. The tests therefore advance their
  // seed by 2 per shape, which keeps the matrices of different shapes independent.
  const Dense left = Random(m, r, seed), right = Random(r, n, seed + 1);
  Dense a(static_cast<std::size_t>(m) * n, 0.0);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int l = 0; l < r; ++l) a[i * n + j] += left[i * r + l] * right[l * n + j];
    }
  }
  return a;
}

// All matrices here are row-major: A is m x k, B is k x n and the result is m x n.
Dense Multiply(const Dense& A, int m, int k, const Dense& B, int n) {
  Dense C(static_cast<std::size_t>(m) * n, 0.0);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int l = 0; l < k; ++l) C[i * n + j] += A[i * k + l] * B[l * n + j];
    }
  }
  return C;
}

// The row-major transpose of A has the same memory layout as A stored column by column, which is
// how the LAPACK comparison uses it.
Dense Transpose(const Dense& A, int m, int n) {
  Dense T(A.size());
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) T[j * m + i] = A[i * n + j];
  }
  return T;
}

// The size check stops the loop from reading past the shorter vector. Its ASSERT leaves only this
// helper; the calling test goes on.
void ExpectNear(const Dense& actual, const Dense& expected, double tolerance,
                const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " element " << i;
  }
}

// Singular values from LAPACK (column-major: A^T has the same singular values as A).
Dense LapackSingularValues(const Dense& A, int m, int n) {
  // dgesvd destroys its input, so it must work on this copy and not on the caller's matrix.
  Dense a = Transpose(A, m, n);  // column-major copy of A
  const int k = std::min(m, n), lwork = 10 * (m + n);
  Dense s(k), work(lwork);
  int info = 0;
  double none = 0;
  const int one = 1;
  // "N" for both jobs asks for singular values only. U and V^T are then not referenced, so one
  // dummy double serves for both, but their leading dimensions must still be at least 1.
  dgesvd_("N", "N", &m, &n, a.data(), &m, s.data(), &none, &one, &none, &one, work.data(),
          &lwork, &info);
  EXPECT_EQ(info, 0);
  return s;
}

struct Shape {
  int m, n, rank;  // rank 0: full
};
// Tall, wide and square shapes, single rows and columns, and three matrices whose rank is below
// min(m, n).
const Shape kShapes[] = {{3, 2, 0}, {2, 3, 0}, {5, 5, 0}, {8, 3, 0}, {3, 8, 0}, {1, 4, 0},
                         {4, 1, 0}, {10, 7, 0}, {6, 6, 3}, {9, 5, 2}, {4, 7, 1}, {1, 1, 0}};

TEST(CsvdTest, DecomposesLikeLapackWithOrthonormalFactors) {
  unsigned seed = 1;
  for (const Shape& shape : kShapes) {
    const int m = shape.m, n = shape.n, k = std::min(m, n);
    SCOPED_TRACE(::testing::Message() << m << " x " << n << " rank " << shape.rank);
    const Dense A = shape.rank == 0 ? Random(m, n, seed) : RankDeficient(m, n, shape.rank, seed);
    seed += 2;
    // U has only k columns, but V is the full n x n matrix. For a 2 x 3 input that makes U 2 x 2
    // and V 3 x 3.
    Dense U(static_cast<std::size_t>(m) * k), S(k), V(static_cast<std::size_t>(n) * n);
    ASSERT_EQ(csvd(A.data(), m, n, U.data(), S.data(), V.data()), 0);
    // The tolerance grows with S[0], the largest singular value, since rounding errors scale with
    // it.
    ExpectNear(S, LapackSingularValues(A, m, n), 1e-13 * (1 + S[0]), "S");
    // Ascending when read backwards means descending order, so the check of the last value below
    // covers all of them.
    EXPECT_TRUE(std::is_sorted(S.rbegin(), S.rend()));
    EXPECT_GE(S[k - 1], 0.0);

    // U diag(S) V^T = A, with the first k columns of V.
    Dense US = U;
    // Scaling column j of U by S[j] gives U diag(S) without building the diagonal matrix.
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < k; ++j) US[i * k + j] *= S[j];
    }
    Dense Vk(static_cast<std::size_t>(n) * k);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < k; ++j) Vk[i * k + j] = V[i * n + j];
    }
    ExpectNear(Multiply(US, m, k, Transpose(Vk, n, k), n), A, 1e-13, "U S V^T");

    // U^T U = I (columns that belong to non-zero singular values) and V^T V = I.
    Dense identityN(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) identityN[i * n + i] = 1.0;
    ExpectNear(Multiply(Transpose(V, n, n), n, n, V, n), identityN, 1e-13, "V^T V");
    // Rank 0 in the table stands for full rank. For the 6 x 6 matrix of rank 3 only the leading 3
    // x 3 block of U^T U is checked.
    const int rank = shape.rank == 0 ? k : shape.rank;
    const Dense UtU = Multiply(Transpose(U, m, k), k, m, U, k);
    for (int i = 0; i < rank; ++i) {
      for (int j = 0; j < rank; ++j) EXPECT_NEAR(UtU[i * k + j], i == j ? 1.0 : 0.0, 1e-13);
    }
  }
}

TEST(CsvdTest, NonConvergenceAndEmptyMatricesAreReported) {
  Dense A = Random(3, 3, 9);
  // Element 4 is the centre of the 3 x 3 matrix; the NaN there makes the decomposition report
  // failure.
  A[4] = std::numeric_limits<double>::quiet_NaN();
  Dense U(9), S(3), V(9), Ainv(9, 42.0);
  CaptureStdout();
  EXPECT_EQ(csvd(A.data(), 3, 3, U.data(), S.data(), V.data()), -1);
  // The pseudo-inverse gives up with the decomposition and leaves its output alone.
  EXPECT_EQ(pinv(3, 3, A.data(), Ainv.data()), -1);
  EXPECT_EQ(pinv(0, 3, A.data(), Ainv.data()), -1);
  const std::string lines = GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // info value open.
  EXPECT_EQ(lines.rfind("ERROR (csvd): info = ", 0), 0u) << lines;
  EXPECT_NE(lines.find("ERROR (pinv): invalid size 0 x 3\n"), std::string::npos) << lines;
  EXPECT_EQ(Ainv, Dense(9, 42.0));
}

TEST(PinvTest, SmallCasesAndTheCutOff) {
  Dense out(4);
  ASSERT_EQ(pinv(2, 2, Dense{1, 0, 0, 1}.data(), out.data()), 0);
  ExpectNear(out, {1, 0, 0, 1}, 1e-15, "identity");
  Dense row(2);
  // The pseudo-inverse of a column is its transpose divided by its squared length: 3 / 25 = 0.12
  // and 4 / 25 = 0.16.
  ASSERT_EQ(pinv(2, 1, Dense{3, 4}.data(), row.data()), 0);
  ExpectNear(row, {0.12, 0.16}, 1e-15, "column");
  // 1e-9 lies below the cut-off, so its reciprocal is replaced by 0 and does not appear as 1e9.
  ASSERT_EQ(pinv(2, 2, Dense{1, 0, 0, 1e-9}.data(), out.data()), 0);
  ExpectNear(out, {1, 0, 0, 0}, 1e-15, "dropped");
  // The tolerance is max(m, n) x S[0] x 1e-8 = 2e-8: at it dropped, just above it kept.
  ASSERT_EQ(pinv(2, 2, Dense{1, 0, 0, 2e-8}.data(), out.data()), 0);
  EXPECT_EQ(out[3], 0.0);
  ASSERT_EQ(pinv(2, 2, Dense{1, 0, 0, 2.0001e-8}.data(), out.data()), 0);
  // The expected value is about 5e7, so an absolute tolerance of 1e-6 is a relative one of about
  // 2e-14.
  EXPECT_NEAR(out[3], 1.0 / 2.0001e-8, 1e-6);
}

// The four identities together determine the pseudo-inverse uniquely, so no reference result is
// needed, even for the rank-deficient shapes.
TEST(PinvTest, MoorePenroseIdentities) {
  unsigned seed = 50;
  for (const Shape& shape : kShapes) {
    const int m = shape.m, n = shape.n;
    SCOPED_TRACE(::testing::Message() << m << " x " << n << " rank " << shape.rank);
    const Dense A = shape.rank == 0 ? Random(m, n, seed) : RankDeficient(m, n, shape.rank, seed);
    seed += 2;
    Dense X(static_cast<std::size_t>(n) * m);
    ASSERT_EQ(pinv(m, n, A.data(), X.data()), 0);
    const Dense AX = Multiply(A, m, n, X, m), XA = Multiply(X, n, m, A, n);
    ExpectNear(Multiply(AX, m, m, A, n), A, 1e-10, "A X A");
    // The entries of X grow with the reciprocal of the smallest singular value kept, so this
    // product carries larger rounding errors than A X A.
    ExpectNear(Multiply(XA, n, n, X, m), X, 1e-8, "X A X");
    ExpectNear(Transpose(AX, m, m), AX, 1e-10, "(A X)^T");
    ExpectNear(Transpose(XA, n, n), XA, 1e-10, "(X A)^T");
  }
}

// A homography has eight free parameters once its last element is 1, and four point pairs give
// eight equations. H ends in 1.0, so the fitted matrix can be compared with it element by element.
TEST(WarpTest, FourPairsGiveTheExactHomography) {
  const double H[9] = {1.2, 0.1, 5.0, -0.2, 0.9, -3.0, 0.001, 0.002, 1.0};
  const double x[4] = {0, 100, 100, 0}, y[4] = {0, 0, 80, 80};
  double X[4], Y[4], fitted[9];
  ASSERT_EQ(apply_warp(4, x, y, H, X, Y), 0);
  ASSERT_EQ(find_warp(4, x, y, X, Y, fitted), 0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fitted[i], H[i], 1e-9 * (1 + std::fabs(H[i]))) << i;

  // The interleaved forms agree, and more exact pairs give the same warp.
  double p[12], q[12], fittedm[9];
  const double more[6][2] = {{0, 0}, {100, 0}, {100, 80}, {0, 80}, {50, 40}, {20, 70}};
  for (int i = 0; i < 6; ++i) p[2 * i] = more[i][0], p[2 * i + 1] = more[i][1];
  ASSERT_EQ(apply_warpm(6, p, H, q), 0);
  // Six pairs give twelve equations for eight unknowns. They are consistent because q was computed
  // from H itself, so the fit must still return H.
  ASSERT_EQ(find_warpm(6, p, q, fittedm), 0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fittedm[i], H[i], 1e-9 * (1 + std::fabs(H[i]))) << i;

  // The unit square onto itself is the identity.
  const double ux[4] = {0, 1, 1, 0}, uy[4] = {0, 0, 1, 1};
  ASSERT_EQ(find_warp(4, ux, uy, ux, uy, fitted), 0);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fitted[i], identity[i], 1e-12) << i;

  CaptureStdout();
  // Zero pairs are refused with a message before any fit.
  EXPECT_EQ(find_warp(0, ux, uy, ux, uy, fitted), -1);
  EXPECT_EQ(GetCapturedStdout(), "ERROR (find_warp): n = 0 < 1\n");
}

}  // namespace
}  // namespace orvo::vision
