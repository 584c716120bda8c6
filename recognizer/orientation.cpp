#include "orientation.h"

#include <cstdint>

#include "det_math.h"
#include "engine_constants.h"

namespace orvo::recognizer {
namespace {

constexpr int kWindow = 2 * kOrientationRadius + 1;

// The window's pixels with a non-zero weight, in row, column order.
struct WindowTap {
  int di;
  int dj;
  double weight;
};

struct WindowTaps {
  WindowTap taps[kWindow * kWindow];
  int count = 0;
  WindowTaps() {
    for (int di = -kOrientationRadius; di <= kOrientationRadius; ++di) {
      for (int dj = -kOrientationRadius; dj <= kOrientationRadius; ++dj) {
        const int d2 = di * di + dj * dj;
        if (d2 < 81.5) taps[count++] = {di, dj, DetExp(-d2 / 18.0)};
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
  for (int k = 0; k < window.count; ++k) {
    const WindowTap& tap = window.taps[k];
    const int r = row + tap.di;
    const int c = col + tap.dj;
    if (r < 0 || r >= mag.rows - 2 || c < 0 || c >= mag.cols - 2) continue;
    const int m = mag.pixels[r][c];
    if (m <= 0) continue;
    h.bins[bins.pixels[r][c]] += m * tap.weight;
  }
  return h;
}

void SmoothHistogram(OrientationHistogram& histogram) {
  double* b = histogram.bins;
  double previousOld = b[kOrientationBins - 1];
  for (int i = 0; i < kOrientationBins; ++i) {
    const double old = b[i];
    const double next = b[(i + 1) % kOrientationBins];  // bin 0 is already smoothed for the last
    b[i] = 0.25 * (previousOld + next) + 0.5 * old;
    previousOld = old;
  }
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
