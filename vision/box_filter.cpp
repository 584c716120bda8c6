// Box sums in two passes: a horizontal running sum per row into a temporary, then a vertical
// running sum of the temporary's interior columns. Each output pixel costs two additions per
// pass whatever the window size.
#include "vision/box_filter.h"

#include <algorithm>
#include <cstddef>

#include "vision/error_line.h"
#include "vision/row_window_sums.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

bool CheckWindow(const char* routine, int rows, int cols, int wr, int wc) {
  if (window_fits(rows, cols, wr, wc)) return true;
  error_line(ErrorStream::kStandardError, routine, "window %d x %d does not fit %d x %d\n", wr,
             wc, rows, cols);
  return false;
}

// Everything outside the interior becomes 0: the rows above and below it, and the border
// columns of its rows.
template <class T>
void ClearOutsideInterior(int rows, int cols, int wr, int wc, T* image) {
  int rb, ra, cb, ca;
  window_halves(wr, wc, &rb, &ra, &cb, &ca);
  const std::size_t stride = static_cast<std::size_t>(cols);
  const int lastCol = cols - ca - 1, lastRow = rows - ra - 1;
  std::fill(image, image + rb * stride, T(0));
  std::fill(image + (lastRow + 1) * stride, image + rows * stride, T(0));
  for (int r = rb; r <= lastRow; ++r) {
    std::fill(image + r * stride, image + r * stride + cb, T(0));
    std::fill(image + r * stride + lastCol + 1, image + (r + 1) * stride, T(0));
  }
}

// The two passes; `clearAll` clears the whole output first, else only row rb.
template <class T>
void BoxSum(int rows, int cols, const T* in, int wr, int wc, T* out, T* rowSums,
            bool clearAll) {
  int rb, ra, cb, ca;
  window_halves(wr, wc, &rb, &ra, &cb, &ca);
  const std::size_t stride = static_cast<std::size_t>(cols);
  const int lastCol = cols - ca - 1;
  const int lastRow = rows - ra - 1;
  // Horizontal pass over the interior columns of every row.
  RowWindowSums<T, false>(rows, cols, in, wc, rowSums, nullptr);
  if (clearAll) ClearOutsideInterior(rows, cols, wr, wc, out);
  std::fill(out + rb * stride, out + (rb + 1) * stride, T(0));
  // Vertical pass: the first interior row in full, then running sums down the columns.
  T* first = out + rb * stride;
  for (int r = 0; r < wr; ++r) {
    const T* sums = rowSums + r * stride;
    for (int c = cb; c <= lastCol; ++c) first[c] += sums[c];
  }
  for (int r = rb + 1; r <= lastRow; ++r) {
    const T* above = out + (r - 1) * stride;
    const T* entering = rowSums + (r + ra) * stride;
    const T* leaving = rowSums + (r - rb - 1) * stride;
    T* line = out + r * stride;
    for (int c = cb; c <= lastCol; ++c) line[c] = above[c] + entering[c] - leaving[c];
  }
}

}  // namespace

void clear_outside_interior(int rows, int cols, int wr, int wc, double* image) {
  ClearOutsideInterior(rows, cols, wr, wc, image);
}

int window_halves(int wr, int wc, int* rb, int* ra, int* cb, int* ca) {
  *rb = (wr - 1) / 2;
  *ra = wr / 2;
  *cb = (wc - 1) / 2;
  *ca = wc / 2;
  return 0;
}

bool window_fits(int rows, int cols, int wr, int wc) {
  return wr >= 1 && wc >= 1 && wr <= rows && wc <= cols;
}

int conv2_rect_scratch(int rows, int cols, const double* in, int wr, int wc, double* out,
                       double* scratch) {
  if (!CheckWindow("conv2_rect", rows, cols, wr, wc)) return -1;
  BoxSum(rows, cols, in, wr, wc, out, scratch, true);
  return 0;
}

int conv2_rect(int rows, int cols, const double* in, int wr, int wc, double* out) {
  if (!CheckWindow("conv2_rect", rows, cols, wr, wc)) return -1;
  Buffer<double> rowSums = alloc_buffer<double>(
      static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), true, "conv2_rect", "Zh");
  if (!rowSums) return -1;
  BoxSum(rows, cols, in, wr, wc, out, rowSums.get(), true);
  return 0;
}

int i_conv2_rect(int rows, int cols, const int* in, int wr, int wc, int* out) {
  if (!CheckWindow("i_conv2_rect", rows, cols, wr, wc)) return -1;
  Buffer<int> rowSums = alloc_buffer<int>(
      static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), true, "i_conv2_rect",
      "Zh");
  if (!rowSums) return -1;
  BoxSum(rows, cols, in, wr, wc, out, rowSums.get(), false);
  return 0;
}

}  // namespace orvo::vision
