#include "orientation.h"

#include <algorithm>
#include <cstdint>

#include "det_math.h"
#include "engine_constants.h"

namespace orvo::recognizer {
namespace {

constexpr int kWindow = 2 * kOrientationRadius + 1;

// The window's pixels with a non-zero weight, in row, column order: each row's pixels are
// one run of columns, -span .. span.
struct WindowTaps {
  int span[kWindow];
  double weights[kWindow][kWindow];  // [di + 9][dj + 9]
  WindowTaps() {
    for (int di = -kOrientationRadius; di <= kOrientationRadius; ++di) {
      int& rowSpan = span[di + kOrientationRadius];
      rowSpan = -1;
      for (int dj = -kOrientationRadius; dj <= kOrientationRadius; ++dj) {
        const int d2 = di * di + dj * dj;
        weights[di + kOrientationRadius][dj + kOrientationRadius] = 0.0;
        if (!(d2 < 81.5)) continue;
        weights[di + kOrientationRadius][dj + kOrientationRadius] = DetExp(-d2 / 18.0);
        rowSpan = std::max(rowSpan, dj);
      }
    }
  }
};

const WindowTaps& Taps() {
  static const WindowTaps taps;
  return taps;
}

}  // namespace

OrientationHistogram GradientHistogram(const PyramidLevel& level, int row, int col) {
  OrientationHistogram h{};
  const RecognizerImage& mag = *level.magnitude;
  const RecognizerImage& bins = *level.orientation;
  const WindowTaps& window = Taps();
  // Only pixels with 0 <= r < R-2, 0 <= c < C-2 count: each row's run is clipped to them.
  const int firstRow = std::max(-kOrientationRadius, -row);
  const int lastRow = std::min(kOrientationRadius, mag.rows - 3 - row);
  for (int di = firstRow; di <= lastRow; ++di) {
    const int span = window.span[di + kOrientationRadius];
    const int first = std::max(-span, -col);
    const int last = std::min(span, mag.cols - 3 - col);
    const std::int16_t* m = mag.pixels[row + di] + col;
    const std::int16_t* b = bins.pixels[row + di] + col;
    const double* weights = window.weights[di + kOrientationRadius] + kOrientationRadius;
    // A pixel without a positive magnitude adds +0.0, which leaves the (non-negative) bin as
    // skipping it would.
    for (int dj = first; dj <= last; ++dj) h.bins[b[dj]] += std::max<int>(m[dj], 0) * weights[dj];
  }
  return h;
}

void SmoothHistogram(OrientationHistogram& histogram) {
  double* b = histogram.bins;
  constexpr int last = kOrientationBins - 1;
  // Every bin but the last reads old values only, so those are computed from a copy side by
  // side; the last reads bin 0's new value.
  double old[kOrientationBins];
  std::copy(b, b + kOrientationBins, old);
  b[0] = 0.25 * (old[last] + old[1]) + 0.5 * old[0];
  for (int i = 1; i < last; ++i) b[i] = 0.25 * (old[i - 1] + old[i + 1]) + 0.5 * old[i];
  b[last] = 0.25 * (old[last - 1] + b[0]) + 0.5 * old[last];
}

int PeakBin(const OrientationHistogram& histogram) {
  int peak = 0;
  for (int i = 1; i < kOrientationBins; ++i) {
    if (histogram.bins[i] > histogram.bins[peak]) peak = i;
  }
  return peak;
}

int DominantOrientationBin(const PyramidLevel& level, int row, int col) {
  OrientationHistogram h = GradientHistogram(level, row, col);
  SmoothHistogram(h);
  SmoothHistogram(h);
  return PeakBin(h);
}

float OrientationOfBin(int bin) {
  return static_cast<float>((bin + 0.5) * kOrientationBinWidth - kPi);
}

}  // namespace orvo::recognizer
