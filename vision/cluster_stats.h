#pragma once
// Per-cluster statistics over a label image from icluster (rows x cols ints, 0 background,
// 1 .. n clusters). Per-cluster arrays have n + 1 entries indexed by label; entry 0 is unused
// unless said. Results 0, or -1 after an allocation failure.

namespace orvo::vision {

// Pixel count and bounding box of labels 1 .. n (entries of labels without pixels keep what
// the caller's arrays held, apart from the count).
int cluster_extent(int rows, int cols, const int* labels, int n, int* count, int* minRow,
                   int* maxRow, int* minCol, int* maxCol);
// Pixel count and mean row and column of labels 1 .. n.
int cluster_mean(int rows, int cols, const int* labels, int n, int* count, double* meanRow,
                 double* meanCol);
// The largest value per label 0 .. n and where it first occurs in the scan (-1e38, row 0,
// col 0 for labels without pixels).
int cluster_peak(int rows, int cols, const double* image, int n, const int* labels,
                 double* max, int* row, int* col);
// Geometric mean of (value + 1e-12) per label 0 .. n (not a number for labels without pixels).
int icluster_score(int rows, int cols, const double* image, int n, const int* labels,
                   double* score);

}  // namespace orvo::vision
