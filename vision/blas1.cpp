/*
 * Strided vector loops in plain C++, each walking its arrays with a separate index per vector.
 * Routines that accept negative increments take their first index from Start, the others return
 * early on a non-positive one without a message. A rejected n goes through BadN, which prints the
 * error line and supplies the -1 that the int routines return; dasum and ddot return 0.0 instead.
 */
#include "vision/blas1.h"

#include <cmath>
#include <utility>

#include "vision/error_line.h"

namespace orvo::vision {
namespace {

// Offset of the first element for an increment, as in BLAS.
long Start(int n, int inc) { return inc < 0 ? static_cast<long>(1 - n) * inc : 0; }

int BadN(const char* routine, const char* relation, int n) {
  error_line(ErrorStream::kStandardOutput, routine, "n = %d %s 0\n", n, relation);
  return -1;
}

}  // namespace

double dasum(int n, const double* x, int incx) {
  if (n <= 0) {
    BadN("dasum", "<=", n);
    return 0.0;
  }
  if (incx <= 0) return 0.0;
  double sum = 0.0;
  for (long i = 0, ix = 0; i < n; ++i, ix += incx) sum += std::fabs(x[ix]);
  return sum;
}

int daxpy(int n, double a, const double* x, int incx, double* y, int incy) {
  if (n <= 0) return BadN("daxpy", "<", n);
  // With a zero factor y is left as it is, so an infinity or NaN in x does not reach it.
  if (a == 0.0) return 0;
  // With n = 4 and an increment of -2, Start gives 6 and the loop visits 6, 4, 2, 0, staying
  // inside the array.
  for (long i = 0, ix = Start(n, incx), iy = Start(n, incy); i < n; ++i, ix += incx, iy += incy) {
    y[iy] += a * x[ix];
  }
  return 0;
}

int dcopy(int n, const double* x, int incx, double* y, int incy) {
  if (n <= 0) return BadN("dcopy", "<", n);
  for (long i = 0, ix = Start(n, incx), iy = Start(n, incy); i < n; ++i, ix += incx, iy += incy) {
    y[iy] = x[ix];
  }
  return 0;
}

double ddot(int n, const double* x, int incx, const double* y, int incy) {
  // Zero elements are valid here and give 0.0 without a message.
  if (n < 0) {
    BadN("ddot", "<", n);
    return 0.0;
  }
  double sum = 0.0;
  for (long i = 0, ix = Start(n, incx), iy = Start(n, incy); i < n; ++i, ix += incx, iy += incy) {
    sum += x[ix] * y[iy];
  }
  return sum;
}

double dnrm2(int n, const double* x, int incx) {
  if (n < 1 || incx < 1) return 0.0;
  double sum = 0.0;
  for (long i = 0, ix = 0; i < n; ++i, ix += incx) sum += x[ix] * x[ix];
  return std::sqrt(sum);
}

int dscal(int n, double a, double* x, int incx) {
  if (n <= 0) return BadN("dscal", "<", n);
  if (incx <= 0) return 0;
  for (long i = 0, ix = 0; i < n; ++i, ix += incx) x[ix] *= a;
  return 0;
}

int dswap(int n, double* x, int incx, double* y, int incy) {
  if (n <= 0) return BadN("dswap", "<=", n);
  for (long i = 0, ix = Start(n, incx), iy = Start(n, incy); i < n; ++i, ix += incx, iy += incy) {
    std::swap(x[ix], y[iy]);
  }
  return 0;
}

int drot(int n, double* x, int incx, double* y, int incy, double c, double s) {
  if (n < 0) return BadN("drot", "<", n);
  for (long i = 0, ix = Start(n, incx), iy = Start(n, incy); i < n; ++i, ix += incx, iy += incy) {
    // Both old values are needed for both results, so they are read before x[ix] is overwritten.
    const double xi = x[ix], yi = y[iy];
    x[ix] = c * xi + s * yi;
    y[iy] = c * yi - s * xi;
  }
  return 0;
}

int drotg(double* a, double* b, double* c, double* s) {
  // r takes the sign of whichever input is larger in magnitude, b on a tie.
  const double roe = std::fabs(*a) > std::fabs(*b) ? *a : *b;
  const double scale = std::fabs(*a) + std::fabs(*b);
  if (scale == 0.0) {
    *c = 1.0;
    *s = 0.0;
    *a = 0.0;
    *b = 0.0;
    return 0;
  }
  // Dividing by the scale keeps the squares from overflowing or vanishing. For a = 3, b = 4: scale
  // 7, r = 5, c = 0.6, s = 0.8.
  const double as = *a / scale, bs = *b / scale;
  const double r = dsign(1.0, roe) * scale * std::sqrt(as * as + bs * bs);
  *c = *a / r;
  *s = *b / r;
  // z packs the rotation into one number: s when |a| is larger, else 1 / c, or 1 when c is 0. For
  // 3 and 4 it is 1 / 0.6, about 1.67.
  double z = 1.0;
  if (std::fabs(*a) > std::fabs(*b)) z = *s;
  if (std::fabs(*b) >= std::fabs(*a) && *c != 0.0) z = 1.0 / *c;
  *a = r;
  *b = z;
  return 0;
}

int idamax(int n, const double* x, int incx) {
  if (n <= 0) return BadN("idamax", "<=", n);
  if (incx <= 0) return -1;
  int best = 0;
  double largest = std::fabs(x[0]);
  for (long i = 1, ix = incx; i < n; ++i, ix += incx) {
    // Strict, so the earlier of equal magnitudes stays: -5, 5 gives 0.
    if (std::fabs(x[ix]) > largest) {
      largest = std::fabs(x[ix]);
      best = static_cast<int>(i);
    }
  }
  return best;
}

double dsign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace orvo::vision
