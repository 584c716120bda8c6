// The direct linear fit: for pair i, rows 2i = (x, y, 1, 0, 0, 0, -x X, -y X) with right-hand
// side X and 2i + 1 = (0, 0, 0, x, y, 1, -x Y, -y Y) with Y; h0 .. h7 = pinv(A) b.
#include "vision/warp.h"

#include <cstddef>

#include "vision/error_line.h"
#include "vision/mat_kernels.h"
#include "vision/safe_alloc.h"
#include "vision/svd.h"

namespace orvo::vision {
namespace {

// Estimates a plane projective warp from point pairs and applies one to points. Both public
// layouts, separate arrays and interleaved pairs, are wrapped as strided views, so one fitting
// routine and one mapping routine serve them all. Fitting and applying share nothing but the nine
// coefficients in the caller's H.
constexpr int kUnknowns = 8;

// Point i of either layout.
struct Points {
  const double* x;
  const double* y;
  // Counted in doubles: with step 2 and y = p + 1, point 3 is p[6], p[7].
  std::ptrdiff_t step;  // 1 for separate arrays, 2 for interleaved pairs
};

// H stays untouched until the final product, so a failure before that leaves the caller's values
// intact.
int Fit(const char* routine, int n, Points from, Points to, double* H) {
  if (n < 1) {
    error_line(ErrorStream::kStandardOutput, routine, "n = %d < 1\n", n);
    return -1;
  }
  const std::size_t rows = 2 * static_cast<std::size_t>(n);
  Buffer<double> A = alloc_buffer<double>(rows * kUnknowns, true, routine, "A");
  Buffer<double> b = alloc_buffer<double>(rows, false, routine, "B");
  Buffer<double> Ainv = alloc_buffer<double>(rows * kUnknowns, false, routine, "Ainv");
  if (!A || !b || !Ainv) return -1;
  for (int i = 0; i < n; ++i) {
    const double x = from.x[i * from.step], y = from.y[i * from.step];
    const double X = to.x[i * to.step], Y = to.y[i * to.step];
    // Multiplying X = (h0 x + h1 y + h2) / w through by w makes it linear in h. Pair (2, 3) to (4,
    // 5) gives the even row 2, 3, 1, 0, 0, 0, -8, -12 with right-hand side 4. Entries not assigned
    // here must already be zero.
    double* even = &A[(2 * i) * kUnknowns];
    double* odd = even + kUnknowns;
    even[0] = x, even[1] = y, even[2] = 1.0, even[6] = -x * X, even[7] = -y * X;
    odd[3] = x, odd[4] = y, odd[5] = 1.0, odd[6] = -x * Y, odd[7] = -y * Y;
    b[2 * i] = X;
    b[2 * i + 1] = Y;
  }
  const int m = static_cast<int>(rows);
  if (pinv(m, kUnknowns, A.get(), Ainv.get()) != 0) return -1;
  if (mat_mult(kUnknowns, m, Ainv.get(), m, 1, b.get(), H) != 0) return -1;
  H[8] = 1.0;
  return 0;
}

void Apply(int n, Points from, const double* H, double* X, double* Y, std::ptrdiff_t step) {
  for (int i = 0; i < n; ++i) {
    // Both coordinates are read before either is written, so output may overwrite the same input
    // points.
    const double x = from.x[i * from.step], y = from.y[i * from.step];
    const double w = H[6] * x + H[7] * y + H[8];
    X[i * step] = (H[0] * x + H[1] * y + H[2]) / w;
    Y[i * step] = (H[3] * x + H[4] * y + H[5]) / w;
  }
}

}  // namespace

int find_warp(int n, const double* x, const double* y, const double* X, const double* Y,
              double* H) {
  return Fit("find_warp", n, {x, y, 1}, {X, Y, 1}, H);
}

int find_warpm(int n, const double* p, const double* q, double* H) {
  return Fit("find_warpm", n, {p, p + 1, 2}, {q, q + 1, 2}, H);
}

int apply_warp(int n, const double* x, const double* y, const double* H, double* X, double* Y) {
  Apply(n, {x, y, 1}, H, X, Y, 1);
  return 0;
}

int apply_warpm(int n, const double* p, const double* H, double* q) {
  Apply(n, {p, p + 1, 2}, H, q, q + 1, 2);
  return 0;
}

}  // namespace orvo::vision
