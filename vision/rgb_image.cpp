/*
 * Turns a bottom-up blue-green-red frame into top-down double images and evaluates the 0/1 images
 * made from them. GetIntensity picks a per-pixel formula and passes it to Convert, which handles
 * row order and stride for all modes. Threshold leaves exactly 0.0 or 1.0 in place, which is what
 * CountVotes compares against. The pixel pointer must be set before GetIntensity; the other
 * methods work only on the arrays they are given.
 */
#include "vision/rgb_image.h"

#include <cmath>
#include <cstddef>

namespace orvo::vision {

RgbImage::RgbImage(int width, int height, int stride)
    : width(width), height(height), stride(stride > 0 ? stride : 3 * width) {}

RgbImage::~RgbImage() = default;

namespace {

template <class Value>
void Convert(const RgbImage& view, double* out, Value value) {
  const std::size_t w = static_cast<std::size_t>(view.width);
  for (int r = 0; r < view.height; ++r) {
    const std::uint8_t* p = view.data + static_cast<std::ptrdiff_t>(r) * view.stride;
    double* line = out + (view.height - 1 - r) * w;
    for (std::size_t c = 0; c < w; ++c, p += 3) line[c] = value(p[2], p[1], p[0]);
  }
}

}  // namespace

void RgbImage::GetIntensity(int mode, double* out) const {
  switch (mode) {
    case kMean:
      Convert(*this, out, [](double r, double g, double b) { return (r + g + b) * 0.3333333333333333; });
      break;
    case kRed: Convert(*this, out, [](double r, double, double) { return r; }); break;
    case kGreen: Convert(*this, out, [](double, double g, double) { return g; }); break;
    case kBlue: Convert(*this, out, [](double, double, double b) { return b; }); break;
    case kRedOpponent:
      Convert(*this, out, [](double r, double g, double b) { return r - 0.5 * (g + b); });
      break;
    case kGreenBlue: {
      const double k = std::sqrt(3.0) / 2.0;
      Convert(*this, out, [k](double, double g, double b) { return k * g - k * b; });
      break;
    }
    default: break;
  }
}

void RgbImage::Threshold(double* image, double t) const {
  const std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i) image[i] = image[i] > t ? 1.0 : 0.0;
}

void RgbImage::ColumnFreeRange(const double* image, int w, int h, int* out) {
  for (int c = 0; c < w; ++c) out[c] = h;
  // Rows from the bottom up; a column is settled at its first cell above 0.
  int open = w;
  for (int y = h - 1; y >= 0 && open > 0; --y) {
    const double* line = image + static_cast<std::size_t>(y) * w;
    for (int c = 0; c < w; ++c) {
      // The value h doubles as the mark of an open column, which works because a settled value is
      // at most h - 1. With h = 5, a lowest set cell at y = 3 gives 1.
      if (out[c] == h && line[c] > 0.0) {
        out[c] = h - 1 - y;
        open -= 1;
      }
    }
  }
}

void RgbImage::CountVotes(const std::vector<const double*>& images, double* out) const {
  const std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i) out[i] = 0.0;
  for (const double* image : images) {
    // The exact comparison suits thresholded images; in a raw one, an intensity of 2.0 would add
    // no vote.
    for (std::size_t i = 0; i < n; ++i) out[i] += image[i] == 1.0 ? 1.0 : 0.0;
  }
}

}  // namespace orvo::vision
