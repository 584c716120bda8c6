#pragma once
// Running sums along rows of a row-major rows x cols image, for the box filters: at each
// interior column c (cb .. cols - ca - 1, see box_filter.h) of every row, the sum of the wc
// values from c - cb to c + ca, and optionally the sum of their squares.
//
// Each row's sum runs along the row as one chain of additions, in the same order as a loop over
// that row alone; four rows are carried side by side, so that the processor overlaps their
// chains instead of waiting for each addition in turn. The results are those of the one-row loop
// to the last bit.

#include <cstddef>

namespace orvo::vision {

template <class T, bool kSquares, int kRows>
void RowWindowSumsOf(const T* in, std::size_t stride, int wc, int cb, int ca, int lastCol,
                     T* sums, T* squares) {
  T sum[kRows];
  T sum2[kRows];
  for (int k = 0; k < kRows; ++k) {
    sum[k] = T(0);
    sum2[k] = T(0);
  }
  for (int c = 0; c < wc; ++c) {
    for (int k = 0; k < kRows; ++k) {
      const T v = in[k * stride + c];
      sum[k] += v;
      if constexpr (kSquares) sum2[k] += v * v;
    }
  }
  for (int k = 0; k < kRows; ++k) {
    sums[k * stride + cb] = sum[k];
    if constexpr (kSquares) squares[k * stride + cb] = sum2[k];
  }
  for (int c = cb + 1; c <= lastCol; ++c) {
    for (int k = 0; k < kRows; ++k) {
      const T entering = in[k * stride + c + ca];
      const T leaving = in[k * stride + c - cb - 1];
      sum[k] = sum[k] + entering - leaving;
      sums[k * stride + c] = sum[k];
      if constexpr (kSquares) {
        sum2[k] = sum2[k] + entering * entering - leaving * leaving;
        squares[k * stride + c] = sum2[k];
      }
    }
  }
}

// The row sums of every row into `sums` (and of the squares into `squares` when kSquares), at
// the interior columns only; the window must fit the rows.
template <class T, bool kSquares>
void RowWindowSums(int rows, int cols, const T* in, int wc, T* sums, T* squares) {
  const int cb = (wc - 1) / 2;
  const int ca = wc / 2;
  const int lastCol = cols - ca - 1;
  const std::size_t stride = static_cast<std::size_t>(cols);
  int r = 0;
  for (; r + 4 <= rows; r += 4) {
    const std::size_t at = static_cast<std::size_t>(r) * stride;
    RowWindowSumsOf<T, kSquares, 4>(in + at, stride, wc, cb, ca, lastCol, sums + at,
                                    kSquares ? squares + at : nullptr);
  }
  for (; r < rows; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * stride;
    RowWindowSumsOf<T, kSquares, 1>(in + at, stride, wc, cb, ca, lastCol, sums + at,
                                    kSquares ? squares + at : nullptr);
  }
}

}  // namespace orvo::vision
