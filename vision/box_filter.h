#pragma once
// Rectangular box sums over row-major rows x cols images by running sums: the cost does not
// grow with the window.
//
// A window of wr rows and wc columns around (r, c) covers rows r - rb .. r + ra and columns
// c - cb .. c + ca with rb = (wr - 1) / 2, ra = wr / 2, cb = (wc - 1) / 2, ca = wc / 2: an odd
// window is centred, an even one reaches one further down and to the right. The interior is
// the set of pixels whose whole window lies inside the image. A window larger than the image
// (or below 1) is refused with an "ERROR (<routine>): ..." line on standard error and -1, the
// output then left unchanged.

namespace orvo::vision {

int window_halves(int wr, int wc, int* rb, int* ra, int* cb, int* ca);

// out = the window sum of `in` at every interior pixel, 0.0 elsewhere.
int conv2_rect(int rows, int cols, const double* in, int wr, int wc, double* out);
// The same with a caller's rows x cols scratch image in place of the temporary.
int conv2_rect_scratch(int rows, int cols, const double* in, int wr, int wc, double* out,
                       double* scratch);
// The same in ints; only the interior and the whole row rb of `out` are written.
int i_conv2_rect(int rows, int cols, const int* in, int wr, int wc, int* out);

// Sets every pixel outside the interior of a fitting window to 0.0.
void clear_outside_interior(int rows, int cols, int wr, int wc, double* image);

// True when a wr x wc window fits a rows x cols image.
bool window_fits(int rows, int cols, int wr, int wc);

}  // namespace orvo::vision
