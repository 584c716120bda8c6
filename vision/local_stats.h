#pragma once
// Local statistics over box windows (window conventions: box_filter.h): window mean and
// standard deviation, pruning of isolated pixels in 0/1 images, and a tolerant difference of
// two 0/1 images. Row-major rows x cols images; the caller owns every array. Results 0, or -1
// after an error line (a window that does not fit, an allocation failure).

namespace orvo::vision {

// Interior: mu = window mean, sigma = sqrt(mean of squares - (mu^2 - s^2) + 1e-6); elsewhere
// 0.0 in both. A variance a rounding error below zero counts as 0.
int mu_sigma_image(int rows, int cols, const double* in, int wr, int wc, double s, double* mu,
                   double* sigma);
// The same with two caller's rows x cols scratch images in place of the temporaries.
int mu_sigma_image_scratch(int rows, int cols, const double* in, int wr, int wc, double s,
                           double* mu, double* sigma, double* rowSums, double* squares);
// For an int image; mu and sigma are written for the interior only, without the 1e-6 term.
int i_mu_sigma_image(int rows, int cols, const int* in, int wr, int wc, double s, double* mu,
                     double* sigma);

// out = 1.0 where in is 1.0 and the window sum of in is at least `minimum`, else 0.0.
int prune_isolated(int rows, int cols, const double* in, int wr, int wc, int minimum,
                   double* out);
int prune_isolated_scratch(int rows, int cols, const double* in, int wr, int wc, int minimum,
                           double* out, double* rowSums);

// The number of pixels set in B0 (0/1) whose window holds no set pixel of B1 (border pixels,
// where no window is summed, always count when set in B0).
int sloppy_xor(int rows, int cols, const int* B0, const int* B1, int wr, int wc, int* count);

}  // namespace orvo::vision
