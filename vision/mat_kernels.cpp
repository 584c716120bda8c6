// Plain-array kernels. Element counts are computed in size_t; rows or cols below 1 process
// nothing.
#include "vision/mat_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "vision/error_line.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

// Both sizes are tested before the conversion, so two negative sizes cannot multiply into a
// positive count.
std::size_t Count(int rows, int cols) {
  if (rows < 1 || cols < 1) return 0;
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

// Each element is read before its own slot is written, so `out` may be the input array itself, but
// not a shifted overlap of it.
template <class Op>
int Unary(int rows, int cols, const double* in, double* out, Op op) {
  const std::size_t n = Count(rows, cols);
  for (std::size_t i = 0; i < n; ++i) out[i] = op(in[i]);
  return 0;
}

// The same holds for two operands: `out` may coincide exactly with a, b or both.
template <class Op>
int Binary(int rows, int cols, const double* a, const double* b, double* out, Op op) {
  const std::size_t n = Count(rows, cols);
  for (std::size_t i = 0; i < n; ++i) out[i] = op(a[i], b[i]);
  return 0;
}

void Fail(const char* routine, const char* text) {
  error_line(ErrorStream::kStandardError, routine, "%s\n", text);
}

// Returns the -1 itself, so that callers can report and leave in a single statement.
int InvalidK(const char* routine, int k) {
  error_line(ErrorStream::kStandardError, routine, "invalid parameter, k = %d\n", k);
  return -1;
}

// Relies on kLess being the lowest and kGreater the highest code, with the other three between
// them; a new code outside that range would be rejected.
bool ValidOp(int op) { return op >= kLess && op <= kGreater; }

// Equality allows a difference below 1e-12, while the other four tests are exact, so two values
// can pass both kEqual and kLess. A NaN on either side fails all five.
constexpr bool Test(double x, double y, int op) {
  switch (op) {
    case kLess: return x < y;
    case kLessEqual: return x <= y;
    case kEqual: return std::fabs(x - y) < 1e-12;
    case kGreaterEqual: return x >= y;
    default: return x > y;
  }
}

// Treats both arrays as half-open ranges, so arrays that merely touch do not overlap: with 4
// elements at offset 0 and others starting at offset 4, the second comparison is false.
bool Overlaps(const double* a, std::size_t na, const double* b, std::size_t nb) {
  return a < b + nb && b < a + na;
}

// A copy of `n` doubles for an operand that the output overlaps.
Buffer<double> CopyOf(const double* a, std::size_t n, const char* owner, const char* what) {
  Buffer<double> copy = alloc_buffer<double>(n, false, owner, what);
  if (copy) std::copy(a, a + n, copy.get());
  return copy;
}

// Shared body of mat_max and mat_min. k = 0 gives one value for the whole matrix, k = 1 one per
// column and k = 2 one per row, so `out` needs 1, cols or rows elements. An empty matrix returns 0
// and leaves `out` unwritten.
template <bool kMax>
int Extreme(const char* routine, int rows, int cols, const double* A, int k, double* out) {
  if (k < 0 || k > 2) return InvalidK(routine, k);
  if (rows < 1 || cols < 1) return 0;
  // The comparison is strict, so a later NaN is skipped, but a NaN in the starting position stays,
  // since nothing compares better than it.
  auto better = [](double candidate, double current) {
    return kMax ? candidate > current : candidate < current;
  };
  const std::size_t stride = static_cast<std::size_t>(cols);
  if (k == 0) {
    double best = A[0];
    for (std::size_t i = 1; i < Count(rows, cols); ++i) {
      if (better(A[i], best)) best = A[i];
    }
    out[0] = best;
  } else if (k == 1) {
    for (int c = 0; c < cols; ++c) out[c] = A[c];
    // Goes row by row with the running extremes kept in `out`, which reads the row-major matrix in
    // storage order.
    for (int r = 1; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (better(A[r * stride + c], out[c])) out[c] = A[r * stride + c];
      }
    }
  } else {
    for (int r = 0; r < rows; ++r) {
      double best = A[r * stride];
      for (int c = 1; c < cols; ++c) {
        if (better(A[r * stride + c], best)) best = A[r * stride + c];
      }
      out[r] = best;
    }
  }
  return 0;
}

}  // namespace

int mat_copy(int rows, int cols, const double* in, double* out) {
  const std::size_t n = Count(rows, cols);
  // memmove allows partly overlapping arrays, which memcpy would not.
  if (n != 0 && in != out) std::memmove(out, in, n * sizeof(double));
  return 0;
}

int mat_add(int rows, int cols, const double* a, const double* b, double* out) {
  return Binary(rows, cols, a, b, out, [](double x, double y) { return x + y; });
}
int mat_sub(int rows, int cols, const double* a, const double* b, double* out) {
  return Binary(rows, cols, a, b, out, [](double x, double y) { return x - y; });
}
int mat_dotmult(int rows, int cols, const double* a, const double* b, double* out) {
  return Binary(rows, cols, a, b, out, [](double x, double y) { return x * y; });
}
// Zero divisors are not reported; they yield an infinity or NaN in that element under IEEE
// arithmetic.
int mat_dotdiv(int rows, int cols, const double* a, const double* b, double* out) {
  return Binary(rows, cols, a, b, out, [](double x, double y) { return x / y; });
}
int mat_hypot(int rows, int cols, const double* a, const double* b, double* out) {
  return Binary(rows, cols, a, b, out,
                [](double x, double y) { return std::sqrt(x * x + y * y); });
}
int mat_scale(int rows, int cols, const double* a, double s, double* out) {
  return Unary(rows, cols, a, out, [s](double x) { return s * x; });
}
int mat_exp(int rows, int cols, const double* in, double* out) {
  return Unary(rows, cols, in, out, [](double x) { return std::exp(x); });
}
int mat_log(int rows, int cols, const double* in, double* out) {
  return Unary(rows, cols, in, out, [](double x) { return std::log(x); });
}
int mat_log2(int rows, int cols, const double* in, double* out) {
  // The divisor is computed once and captured: for x = 8, log(8) / log(2) gives 3 up to rounding.
  const double ln2 = std::log(2.0);
  return Unary(rows, cols, in, out, [ln2](double x) { return std::log(x) / ln2; });
}
int mat_log10(int rows, int cols, const double* in, double* out) {
  return Unary(rows, cols, in, out, [](double x) { return std::log10(x); });
}
int mat_pow_Ma(int rows, int cols, const double* in, double a, double* out) {
  return Unary(rows, cols, in, out, [a](double x) { return std::pow(x, a); });
}
int mat_pow_aM(double a, int rows, int cols, const double* in, double* out) {
  return Unary(rows, cols, in, out, [a](double x) { return std::pow(a, x); });
}
int mat_fill(int rows, int cols, double* a, double value) {
  std::fill(a, a + Count(rows, cols), value);
  return 0;
}

// Multiplies A (m x k) by B (k2 x n) into C (m x n). The inner sizes are passed separately so that
// a mismatch can be refused before anything is written.
int mat_mult(int m, int k, const double* A, int k2, int n, const double* B, double* C) {
  if (k != k2) {
    Fail("mat_mult", "dimension mismatch");
    return -1;
  }
  const std::size_t nc = Count(m, n);
  Buffer<double> aa, bb;
  // Entries of C are stored while later ones still need A and B, so an overlapped operand is
  // replaced by a copy. The buffers are declared outside the if blocks to keep those copies alive
  // through the product.
  if (Overlaps(C, nc, A, Count(m, k))) {
    aa = CopyOf(A, Count(m, k), "mat_mult", "aa");
    if (!aa) return -1;
    A = aa.get();
  }
  if (Overlaps(C, nc, B, Count(k, n))) {
    bb = CopyOf(B, Count(k, n), "mat_mult", "bb");
    if (!bb) return -1;
    B = bb.get();
  }
  // An inner size of 0 leaves every sum empty, so C is filled with 0.0.
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int l = 0; l < k; ++l) {
        sum += A[static_cast<std::size_t>(i) * k + l] * B[static_cast<std::size_t>(l) * n + j];
      }
      C[static_cast<std::size_t>(i) * n + j] = sum;
    }
  }
  return 0;
}

// C has cols rows of `rows` elements. In a 2 x 3 matrix, element (0, 2) moves from index 2 to
// index 2 x 2 + 0 = 4.
int mat_transpose(int rows, int cols, const double* A, double* C) {
  const std::size_t n = Count(rows, cols);
  Buffer<double> c;
  // Even a square matrix transposed onto itself needs the copy, because the loop overwrites
  // elements it has yet to read.
  if (Overlaps(A, n, C, n)) {
    c = CopyOf(A, n, "mat_transpose", "c");
    if (!c) return -1;
    A = c.get();
  }
  for (int r = 0; r < rows; ++r) {
    for (int col = 0; col < cols; ++col) {
      C[static_cast<std::size_t>(col) * rows + r] = A[static_cast<std::size_t>(r) * cols + col];
    }
  }
  return 0;
}

// C = A X A^T, with A m x n, X n x n and C m x m. The right-hand product X A^T is formed first, in
// tmp.
int mat_axat(int m, int n, const double* A, const double* X, double* C) {
  Buffer<double> at = alloc_buffer<double>(Count(n, m), false, "mat_axat", "at");
  Buffer<double> tmp = alloc_buffer<double>(Count(n, m), false, "mat_axat", "tmp");
  if (!at || !tmp) return -1;
  mat_transpose(m, n, A, at.get());
  if (mat_mult(n, n, X, n, m, at.get(), tmp.get()) != 0) return -1;
  // X is no longer needed here, so C may share its storage; if C overlaps A, mat_mult takes the
  // copy.
  return mat_mult(m, n, A, n, m, tmp.get(), C);
}

// C = X^T A X, with X m x n, A m x m and C n x n.
int mat_xtax(int m, int n, const double* X, const double* A, double* C) {
  Buffer<double> at = alloc_buffer<double>(Count(n, m), false, "mat_xtax", "at");
  Buffer<double> tmp = alloc_buffer<double>(Count(m, n), false, "mat_xtax", "tmp");
  if (!at || !tmp) return -1;
  mat_transpose(m, n, X, at.get());  // X^T, n x m
  if (mat_mult(m, m, A, m, n, X, tmp.get()) != 0) return -1;  // A X, m x n
  // Both factors are private buffers by now, so C may overlap X or A without a further copy.
  return mat_mult(n, m, at.get(), m, n, tmp.get(), C);
}

// Uses the same k as the extremes, but an empty direction sums to 0.0: with rows = 0 and k = 1
// each of the cols outputs is set to 0.
int mat_sum(int rows, int cols, const double* A, int k, double* out) {
  if (k < 0 || k > 2) return InvalidK("mat_sum", k);
  const std::size_t stride = static_cast<std::size_t>(std::max(cols, 0));
  if (k == 0) {
    double sum = 0.0;
    for (std::size_t i = 0; i < Count(rows, cols); ++i) sum += A[i];
    out[0] = sum;
  } else if (k == 1) {
    for (int c = 0; c < cols; ++c) {
      double sum = 0.0;
      for (int r = 0; r < rows; ++r) sum += A[r * stride + c];
      out[c] = sum;
    }
  } else {
    for (int r = 0; r < rows; ++r) {
      double sum = 0.0;
      for (int c = 0; c < cols; ++c) sum += A[r * stride + c];
      out[r] = sum;
    }
  }
  return 0;
}

// Unlike the sums and extremes this has no k = 0 form. k = 1 accumulates down the columns and k =
// 2 along the rows.
int mat_cumsum(int rows, int cols, const double* A, int k, double* out) {
  if (k != 1 && k != 2) return InvalidK("mat_cumsum", k);
  if (rows < 1 || cols < 1) return 0;
  const std::size_t stride = static_cast<std::size_t>(cols);
  if (k == 1) {
    for (int c = 0; c < cols; ++c) {
      double sum = 0.0;
      // A is read before the slot is written, so the running sum works in place: a column 1, 2, 3
      // becomes 1, 3, 6.
      for (int r = 0; r < rows; ++r) out[r * stride + c] = sum += A[r * stride + c];
    }
  } else {
    for (int r = 0; r < rows; ++r) {
      double sum = 0.0;
      for (int c = 0; c < cols; ++c) out[r * stride + c] = sum += A[r * stride + c];
    }
  }
  return 0;
}

int mat_max(int rows, int cols, const double* A, int k, double* out) {
  return Extreme<true>("mat_max", rows, cols, A, k, out);
}
int mat_min(int rows, int cols, const double* A, int k, double* out) {
  return Extreme<false>("mat_min", rows, cols, A, k, out);
}

int mat_mean_std(int rows, int cols, const double* a, double* mean, double* sd) {
  const std::size_t n = Count(rows, cols);
  // The sample variance divides by n - 1, which would be 0 for a single value.
  if (n < 2) {
    error_line(ErrorStream::kStandardError, "mat_mean_std", "needs at least 2 values, n = %zu\n",
               n);
    return -1;
  }
  // One pass suffices: 1, 2, 3, 4 give the sum 10 and the squares 30, so the variance is (30 - 2.5
  // x 2.5 x 4) / 3 = 5/3.
  double sum = 0.0, squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += a[i];
    squares += a[i] * a[i];
  }
  const double count = static_cast<double>(n);
  *mean = sum / count;
  // A constant array can give a variance a rounding error below zero.
  const double variance = (squares - *mean * *mean * count) / (count - 1.0);
  *sd = std::sqrt(std::max(variance, 0.0));
  return 0;
}

// Shifts the values to mean 0 and scales them so that their squares add up to 1, rather than to
// unit deviation.
int mat_normalize(int rows, int cols, const double* a, double* mean, double* sd, double* out) {
  if (mat_mean_std(rows, cols, a, mean, sd) != 0) return -1;
  // By this point the caller's mean and sd are already filled in; only `out` stays untouched.
  if (*sd == 0.0) {
    Fail("mat_normalize", "standard deviation is 0");
    return -1;
  }
  const std::size_t n = Count(rows, cols);
  // The squared deviations add up to (n - 1) x sd^2, hence the root. For 1, 2, 3 the sd is 1 and
  // the scale sqrt(2), giving about -0.707, 0 and 0.707.
  const double scale = std::sqrt(static_cast<double>(n) - 1.0) * *sd;
  const double m = *mean;
  for (std::size_t i = 0; i < n; ++i) out[i] = (a[i] - m) / scale;
  return 0;
}

namespace {

// kOp is a template argument, so the switch in Test has a constant operand within each
// instantiation. The hit is settled before out[i] is written, which lets a double `out` be the
// input array.
template <int kOp, class Out, class Rhs>
int CountHits(std::size_t n, const double* in, Rhs rhs, Out* out) {
  int ones = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool hit = Test(in[i], rhs(i), kOp);
    out[i] = hit ? Out(1) : Out(0);
    ones += hit ? 1 : 0;
  }
  return ones;
}

// `rhs` maps an element index to the value compared against: a constant for the thresholds, B[i]
// for the comparison of two matrices. An invalid op leaves both `out` and `count` unwritten.
template <class Out, class Rhs>
int Threshold(const char* routine, int rows, int cols, const double* in, Rhs rhs, int op,
              Out* out, int* count) {
  if (!ValidOp(op)) {
    error_line(ErrorStream::kStandardError, routine, "invalid op code %d\n", op);
    return -1;
  }
  const std::size_t n = Count(rows, cols);
  // The test is chosen once, outside the loop.
  switch (op) {
    case kLess: *count = CountHits<kLess>(n, in, rhs, out); break;
    case kLessEqual: *count = CountHits<kLessEqual>(n, in, rhs, out); break;
    case kEqual: *count = CountHits<kEqual>(n, in, rhs, out); break;
    case kGreaterEqual: *count = CountHits<kGreaterEqual>(n, in, rhs, out); break;
    default: *count = CountHits<kGreater>(n, in, rhs, out); break;
  }
  return 0;
}

}  // namespace

int mat_thr(int rows, int cols, const double* in, double t, int op, double* out, int* count) {
  return Threshold("mat_thr", rows, cols, in, [t](std::size_t) { return t; }, op, out, count);
}

int mat_thr_di(int rows, int cols, const double* in, double t, int op, int* out, int* count) {
  return Threshold("mat_thr_di", rows, cols, in, [t](std::size_t) { return t; }, op, out,
                   count);
}

int mat_compare(int rows, int cols, const double* A, const double* B, int op, double* out,
                int* count) {
  return Threshold("mat_compare", rows, cols, A, [B](std::size_t i) { return B[i]; }, op, out,
                   count);
}

// Selection by repeated partitioning around a[k] (after N. Wirth).
double kth_smallest(double* a, int n, int k) {
  // k counts from 0, so k = 0 asks for the minimum and k = n - 1 for the maximum. The 0.0 returned
  // on bad arguments can also be a genuine result.
  if (n < 1 || k < 0 || k >= n) {
    error_line(ErrorStream::kStandardError, "kth_smallest", "invalid n = %d, k = %d\n", n, k);
    return 0.0;
  }
  int l = 0, m = n - 1;
  while (l < m) {
    // The pivot is copied because the swaps may move a[k]. The scans stop at values equal to it,
    // so at first the pivot itself keeps them inside l .. m.
    const double x = a[k];
    int i = l, j = m;
    do {
      while (a[i] < x) ++i;
      while (x < a[j]) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Now l .. j holds values no greater than the pivot and i .. m values no smaller, so only the
    // side containing k is searched on. If k lies between j and i, both bounds cross and the loop
    // ends.
    if (j < k) l = i;
    if (k < i) m = j;
  }
  // The array is left partly reordered: 5, 1, 4, 2 with k = 1 ends as 1, 2, 4, 5 and returns 2.
  return a[k];
}

}  // namespace orvo::vision
