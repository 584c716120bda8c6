/*
 * Slides a 7-tap derivative over the rows and columns of an image and stores either both slopes or
 * their magnitude and angle.
 */
#include "vision/gradient.h"

#include <cmath>
#include <cstddef>

namespace orvo::vision {
namespace {

// The kernel applied around `p` with neighbours `step` apart.
double Derivative(const double* p, std::ptrdiff_t step) {
  // On a ramp rising by 1 per step the sum is 3 + 8 + 5 + 5 + 8 + 3 = 32, so the slope comes out
  // as 1.
  return (p[3 * step] + 4.0 * p[2 * step] + 5.0 * p[step] - 5.0 * p[-step] - 4.0 * p[-2 * step] -
          p[-3 * step]) *
         0.03125;
}

}  // namespace

int gradient_image(int rows, int cols, const double* in, int polar, double* gx, double* gy) {
  if (rows <= 6 || cols <= 6) return 0;
  const std::ptrdiff_t stride = cols;
  for (int r = 3; r <= rows - 4; ++r) {
    for (int c = 3; c <= cols - 4; ++c) {
      const std::ptrdiff_t i = r * stride + c;
      const double dx = Derivative(in + i, 1);
      const double dy = Derivative(in + i, stride);
      if (polar != 0) {
        gx[i] = std::sqrt(dx * dx + dy * dy);
        gy[i] = std::atan2(dy, dx);
      } else {
        gx[i] = dx;
        gy[i] = dy;
      }
    }
  }
  return 0;
}

}  // namespace orvo::vision
