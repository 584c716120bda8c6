#pragma once
// Planar projective warps (homographies): nine doubles h0 .. h8, row by row, mapping (x, y) to
// ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w) with w = h6 x + h7 y + h8.

namespace orvo::vision {

// Least-squares fit with h8 = 1 taking (x, y) to (X, Y): four pairs in general position give
// the exact homography, more the least-squares fit, fewer the minimum-norm solution. -1 with
// an error line on standard output when n is below 1 or the solve fails.
int find_warp(int n, const double* x, const double* y, const double* X, const double* Y,
              double* H);
// The same with interleaved (x, y) pairs.
int find_warpm(int n, const double* p, const double* q, double* H);

int apply_warp(int n, const double* x, const double* y, const double* H, double* X, double* Y);
int apply_warpm(int n, const double* p, const double* H, double* q);

}  // namespace orvo::vision
