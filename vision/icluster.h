#pragma once
// Single-pass connected-component labelling of a binary row-major image with a gap tolerance.
//
// With g = the gap truncated to an integer, a set pixel (r, c) joins the clusters of the most
// recent set pixel of each column from c - g - 1 to c + g that lies at most g rows up (or
// earlier in the same row). Labels (32-bit ints, owned by the caller): 0 background, 1 .. n
// numbered in the order in which each cluster's first pixel is met in a row-by-row scan.
// Returns 0, or -1 after an allocation failure (labels then all 0, n = 0).

#include <cstdint>

namespace orvo::vision {

// Set pixels: mask bytes that are not 0.
int icluster(int rows, int cols, const std::uint8_t* mask, double gap, int* n, int* labels);
// Set pixels: values strictly greater than `level`.
int icluster(int rows, int cols, const double* image, double level, double gap, int* n,
             int* labels);

}  // namespace orvo::vision
