#pragma once
// Image derivatives with the 7-tap kernel (1, 4, 5, 0, -5, -4, -1) / 32 along rows and
// columns: gx grows when the picture gets brighter to the right, gy when it gets brighter
// downward (larger row numbers). With `polar` non-zero gx becomes the magnitude and gy the
// angle atan2(gy, gx) in radians. Only rows and columns 3 .. size - 4 are written; nothing is
// done when rows or cols is 6 or less.

namespace orvo::vision {

int gradient_image(int rows, int cols, const double* in, int polar, double* gx, double* gy);

}  // namespace orvo::vision
