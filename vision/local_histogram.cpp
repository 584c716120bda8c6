// Local histograms by sliding: one histogram per column over the window's rows, moved down
// the image one row at a time (one bin out, one bin in per column), and the window's
// histogram slid along each row from the column histograms (one column out, one in).
#include "vision/local_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "vision/box_filter.h"
#include "vision/error_line.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

int Bin(double value, int bins) {
  const double scaled = std::floor(bins * value * 0.999999);
  if (!(scaled >= 0.0)) return 0;  // also NaN
  return scaled >= bins ? bins - 1 : static_cast<int>(scaled);
}

}  // namespace

int rlhist(int rows, int cols, const double* in, int wr, int wc, int refRow, int refCol,
           int bins, double* out) {
  int rb, ra, cb, ca;
  window_halves(wr, wc, &rb, &ra, &cb, &ca);
  if (bins < 1 || !window_fits(rows, cols, wr, wc) || refRow - rb < 0 || refRow + ra >= rows ||
      refCol - cb < 0 || refCol + ca >= cols) {
    error_line(ErrorStream::kStandardError, "rlhist",
               "window %d x %d at (%d, %d) with %d bins does not fit %d x %d\n", wr, wc, refRow,
               refCol, bins, rows, cols);
    return -1;
  }
  const std::size_t stride = static_cast<std::size_t>(cols);
  const std::size_t nbins = static_cast<std::size_t>(bins);
  Buffer<int> Href = alloc_buffer<int>(nbins, true, "rlhist", "Href");
  Buffer<int> Cref = alloc_buffer<int>(nbins, true, "rlhist", "Cref");
  Buffer<int> Hc = alloc_buffer<int>(nbins, true, "rlhist", "Hc");
  Buffer<int> Q = alloc_buffer<int>(stride * nbins, true, "rlhist", "Q");
  if (!Href || !Cref || !Hc || !Q) return -1;

  // ---- reference histogram and its cumulative form ------------------------------------------
  for (int r = refRow - rb; r <= refRow + ra; ++r) {
    for (int c = refCol - cb; c <= refCol + ca; ++c) Href[Bin(in[r * stride + c], bins)] += 1;
  }
  int running = 0;
  for (int b = 0; b < bins; ++b) Cref[b] = running += Href[b];

  // ---- column histograms over the first window rows ---------------------------------------
  for (int r = 0; r < wr; ++r) {
    for (int c = 0; c < cols; ++c) Q[c * nbins + Bin(in[r * stride + c], bins)] += 1;
  }
  for (int r = rb; r <= rows - ra - 1; ++r) {
    if (r > rb) {
      // Slide the column histograms down one row.
      for (int c = 0; c < cols; ++c) {
        Q[c * nbins + Bin(in[(r - rb - 1) * stride + c], bins)] -= 1;
        Q[c * nbins + Bin(in[(r + ra) * stride + c], bins)] += 1;
      }
    }
    std::fill(Hc.get(), Hc.get() + nbins, 0);
    for (int c = 0; c < wc; ++c) {
      for (int b = 0; b < bins; ++b) Hc[b] += Q[c * nbins + b];
    }
    for (int c = cb; c <= cols - ca - 1; ++c) {
      if (c > cb) {
        const int* entering = &Q[(c + ca) * nbins];
        const int* leaving = &Q[(c - cb - 1) * nbins];
        for (int b = 0; b < bins; ++b) Hc[b] += entering[b] - leaving[b];
      }
      long distance = 0;
      int cumulative = 0;
      for (int b = 0; b < bins; ++b) {
        cumulative += Hc[b];
        distance += std::abs(cumulative - Cref[b]);
      }
      out[r * stride + c] += static_cast<double>(distance);
    }
  }
  const double scale = 1.0 / (static_cast<double>(wr) * wc * bins);
  for (std::size_t i = 0; i < stride * rows; ++i) out[i] *= scale;
  return 0;
}

}  // namespace orvo::vision
