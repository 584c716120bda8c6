/*
 * Computes window means and deviations, drops lone pixels and counts mismatches between two 0/1
 * images, working from box-window sums. The plain entry points allocate scratch images and hand
 * them to the _scratch variants, which callers can use directly to keep their own buffers across
 * calls. The double mean and deviation slide their own column sums, while the int version, the
 * pruning and the mismatch count rest on the box filter routines.
 */
#include "vision/local_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "vision/box_filter.h"
#include "vision/row_window_sums.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

// Negative sizes count as 0; converted to size_t directly they would become huge counts.
std::size_t Count(int rows, int cols) {
  return static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0));
}

// Turns window sums into the mean and standard deviation over the interior.
template <class Sum>
void MeanAndDeviation(int rows, int cols, int wr, int wc, double s, double noise, const Sum* sums,
                      const Sum* squareSums, double* mu, double* sigma) {
  int rb, ra, cb, ca;
  window_halves(wr, wc, &rb, &ra, &cb, &ca);
  const double n = 1.0 / (static_cast<double>(wr) * wc);
  const std::size_t stride = static_cast<std::size_t>(cols);
  for (int r = rb; r <= rows - ra - 1; ++r) {
    for (int c = cb; c <= cols - ca - 1; ++c) {
      const std::size_t i = r * stride + c;
      const double mean = static_cast<double>(sums[i]) * n;
      // With s = 0, no noise and a window holding 1, 2, 3, the mean is 2 and the mean square 14/3,
      // so the variance is 14/3 - 4 = 2/3. A non-zero s adds s x s to that.
      const double variance =
          static_cast<double>(squareSums[i]) * n - (mean * mean - s * s) + noise;
      mu[i] = mean;
      sigma[i] = std::sqrt(std::max(variance, 0.0));
    }
  }
}

}  // namespace

// One horizontal pass gives the row sums of the values and of their squares; one vertical pass
// slides both column sums down the image and turns them into the mean and deviation at once.
// The running sums are added in the same order as conv2_rect's, so the results are the same.
int mu_sigma_image_scratch(int rows, int cols, const double* in, int wr, int wc, double s,
                           double* mu, double* sigma, double* rowSums, double* squares) {
  if (!window_fits(rows, cols, wr, wc)) return conv2_rect(rows, cols, in, wr, wc, mu);
  int rb, ra, cb, ca;
  window_halves(wr, wc, &rb, &ra, &cb, &ca);
  const std::size_t stride = static_cast<std::size_t>(cols);
  const int lastCol = cols - ca - 1, lastRow = rows - ra - 1;
  // The input is not read after this pass, but both scratch images are needed to the end, so they
  // must not overlap mu or sigma.
  RowWindowSums<double, true>(rows, cols, in, wc, rowSums, squares);
  clear_outside_interior(rows, cols, wr, wc, mu);
  clear_outside_interior(rows, cols, wr, wc, sigma);
  std::vector<double> columnSums(2 * stride, 0.0);
  double* colSum = columnSums.data();
  double* colSum2 = colSum + stride;
  // Rows 0 .. wr - 1 are exactly the window of the first interior row, rb.
  for (int r = 0; r < wr; ++r) {
    for (int c = cb; c <= lastCol; ++c) {
      colSum[c] += rowSums[r * stride + c];
      colSum2[c] += squares[r * stride + c];
    }
  }
  const double n = 1.0 / (static_cast<double>(wr) * wc);
  for (int r = rb; r <= lastRow; ++r) {
    // The first interior row already has its full sums. With rb = ra = 1, moving on to r = 2 adds
    // row 3 and drops row 0.
    if (r > rb) {
      const double* entering = rowSums + (r + ra) * stride;
      const double* leaving = rowSums + (r - rb - 1) * stride;
      const double* entering2 = squares + (r + ra) * stride;
      const double* leaving2 = squares + (r - rb - 1) * stride;
      for (int c = cb; c <= lastCol; ++c) {
        colSum[c] = colSum[c] + entering[c] - leaving[c];
        colSum2[c] = colSum2[c] + entering2[c] - leaving2[c];
      }
    }
    double* meanLine = mu + r * stride;
    double* sigmaLine = sigma + r * stride;
    for (int c = cb; c <= lastCol; ++c) {
      const double mean = colSum[c] * n;
      const double variance = colSum2[c] * n - (mean * mean - s * s) + 1e-6;
      meanLine[c] = mean;
      sigmaLine[c] = std::sqrt(std::max(variance, 0.0));
    }
  }
  return 0;
}

int mu_sigma_image(int rows, int cols, const double* in, int wr, int wc, double s, double* mu,
                   double* sigma) {
  if (!window_fits(rows, cols, wr, wc)) return conv2_rect(rows, cols, in, wr, wc, mu);
  Buffer<double> squares = alloc_buffer<double>(Count(rows, cols), false, "mu_sigma_image", "Z2");
  Buffer<double> rowSums = alloc_buffer<double>(Count(rows, cols), true, "conv2_rect", "Zh");
  if (!squares || !rowSums) return -1;
  return mu_sigma_image_scratch(rows, cols, in, wr, wc, s, mu, sigma, rowSums.get(),
                                squares.get());
}

int i_mu_sigma_image(int rows, int cols, const int* in, int wr, int wc, double s, double* mu,
                     double* sigma) {
  const std::size_t n = Count(rows, cols);
  Buffer<int> sums = alloc_buffer<int>(n, true, "i_mu_sigma_image", "S1");
  Buffer<int> squareSums = alloc_buffer<int>(n, true, "i_mu_sigma_image", "S2");
  Buffer<int> squares = alloc_buffer<int>(n, false, "i_mu_sigma_image", "Z2");
  if (!sums || !squareSums || !squares) return -1;
  // Squares and their window sums must fit an int: values 0 .. 255 have squares up to 65025, which
  // leaves room for windows of up to 33025 pixels.
  for (std::size_t i = 0; i < n; ++i) squares[i] = in[i] * in[i];
  // A failure in either sum returns before mu and sigma are touched.
  if (i_conv2_rect(rows, cols, in, wr, wc, sums.get()) != 0) return -1;
  if (i_conv2_rect(rows, cols, squares.get(), wr, wc, squareSums.get()) != 0) return -1;
  MeanAndDeviation(rows, cols, wr, wc, s, 0.0, sums.get(), squareSums.get(), mu, sigma);
  return 0;
}

int prune_isolated_scratch(int rows, int cols, const double* in, int wr, int wc, int minimum,
                           double* out, double* rowSums) {
  // The window sums land in `out` first and are replaced below while `in` is still being read, so
  // the two must be separate arrays.
  if (conv2_rect_scratch(rows, cols, in, wr, wc, out, rowSums) != 0) return -1;
  // The threshold of the window sums times the input, in one pass.
  const std::size_t n = Count(rows, cols);
  const double least = minimum;
  // With a minimum of 2 and a 3 x 3 window, a lone 1 has the sum 1 and becomes 0, while two
  // touching pixels each reach 2 and stay.
  for (std::size_t i = 0; i < n; ++i) out[i] = (out[i] >= least ? 1.0 : 0.0) * in[i];
  return 0;
}

int prune_isolated(int rows, int cols, const double* in, int wr, int wc, int minimum,
                   double* out) {
  if (!window_fits(rows, cols, wr, wc)) return conv2_rect(rows, cols, in, wr, wc, out);
  Buffer<double> rowSums = alloc_buffer<double>(Count(rows, cols), true, "conv2_rect", "Zh");
  if (!rowSums) return -1;
  return prune_isolated_scratch(rows, cols, in, wr, wc, minimum, out, rowSums.get());
}

int sloppy_xor(int rows, int cols, const int* B0, const int* B1, int wr, int wc, int* count) {
  const std::size_t n = Count(rows, cols);
  Buffer<int> blur = alloc_buffer<int>(n, true, "sloppy_xor", "B1_blur");
  if (!blur) return -1;
  if (i_conv2_rect(rows, cols, B1, wr, wc, blur.get()) != 0) return -1;
  int missing = 0;
  // A zero sum proves the window empty only because B1 holds nothing but 0 and 1; values of mixed
  // sign could cancel out.
  for (std::size_t i = 0; i < n; ++i) missing += B0[i] == 1 && blur[i] == 0 ? 1 : 0;
  *count = missing;
  return 0;
}

}  // namespace orvo::vision
