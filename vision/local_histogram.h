#pragma once
// Distance of each pixel's local intensity distribution to a reference patch's.

namespace orvo::vision {

// For every interior pixel of a wr x wc window (box_filter.h conventions, even sizes included:
// the pixel's window reaches one further down and to the right), the sum over the bins of
// |C(b) - Cref(b)|, where C and Cref are the cumulative histograms of the pixel's window and of
// the window centred at (refRow, refCol), is added to `out`; then every element of `out` is
// multiplied by 1 / (wr x wc x bins). The caller clears `out` beforehand. Values are binned as
// floor(bins x value x 0.999999); values outside 0 .. 1 fall into the first or last bin.
// -1 with an error line on standard error when the window or the reference window does not
// fit or bins is below 1.
int rlhist(int rows, int cols, const double* in, int wr, int wc, int refRow, int refCol,
           int bins, double* out);

}  // namespace orvo::vision
