/*
 * Gathers figures per cluster by scanning the label image row by row and using each pixel's label
 * as the index into the caller's arrays. Labels outside 1 .. n are skipped in each routine, which
 * keeps the indexing in bounds and leaves background out. The arrays therefore need n + 1 entries,
 * and the routines reset their counts or sums themselves before the scan.
 */
#include "vision/cluster_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "vision/safe_alloc.h"

namespace orvo::vision {

int cluster_extent(int rows, int cols, const int* labels, int n, int* count, int* minRow,
                   int* maxRow, int* minCol, int* maxCol) {
  std::fill(count + 1, count + n + 1, 0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int l = labels[static_cast<std::size_t>(r) * cols + c];
      if (l < 1 || l > n) continue;
      // The first pixel of a label sets all four box sides, so the arrays need no starting values.
      if (count[l]++ == 0) {
        minRow[l] = maxRow[l] = r;
        minCol[l] = maxCol[l] = c;
        continue;
      }
      minRow[l] = std::min(minRow[l], r);
      maxRow[l] = std::max(maxRow[l], r);
      minCol[l] = std::min(minCol[l], c);
      maxCol[l] = std::max(maxCol[l], c);
    }
  }
  return 0;
}

int cluster_mean(int rows, int cols, const int* labels, int n, int* count, double* meanRow,
                 double* meanCol) {
  std::fill(count + 1, count + n + 1, 0);
  std::fill(meanRow + 1, meanRow + n + 1, 0.0);
  std::fill(meanCol + 1, meanCol + n + 1, 0.0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int l = labels[static_cast<std::size_t>(r) * cols + c];
      if (l < 1 || l > n) continue;
      count[l] += 1;
      meanRow[l] += r;
      meanCol[l] += c;
    }
  }
  for (int l = 1; l <= n; ++l) {
    // A label without pixels divides 0.0 by 0 and gets NaN, so check the count before using its
    // mean.
    meanRow[l] /= count[l];
    meanCol[l] /= count[l];
  }
  return 0;
}

int cluster_peak(int rows, int cols, const double* image, int n, const int* labels,
                 double* max, int* row, int* col) {
  std::fill(max, max + n + 1, -1e38);
  std::fill(row, row + n + 1, 0);
  std::fill(col, col + n + 1, 0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * cols + c;
      const int l = labels[i];
      // Strict, so the first of equal peaks stays; written as a negation, it also skips NaN
      // pixels. Background is skipped too, leaving entry 0 at its starting values.
      if (l < 1 || l > n || !(image[i] > max[l])) continue;
      max[l] = image[i];
      row[l] = r;
      col[l] = c;
    }
  }
  return 0;
}

int icluster_score(int rows, int cols, const double* image, int n, const int* labels,
                   double* score) {
  const std::size_t entries = static_cast<std::size_t>(std::max(n, 0)) + 1;
  Buffer<int> N = alloc_buffer<int>(entries, true, "icluster_score", "N");
  if (!N) return -1;
  std::fill(score, score + entries, 0.0);
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  for (std::size_t i = 0; i < count; ++i) {
    const int l = labels[i];
    if (l < 1 || l > n) continue;
    // Summing logarithms avoids the overflow or underflow of a long product; the small term keeps
    // a zero pixel from giving minus infinity. Values 1 and 4 give exp(1.386 / 2), about 2.
    score[l] += std::log(image[i] + 1e-12);
    N[l] += 1;
  }
  for (std::size_t l = 0; l < entries; ++l) score[l] = std::exp(score[l] / N[l]);
  return 0;
}

}  // namespace orvo::vision
