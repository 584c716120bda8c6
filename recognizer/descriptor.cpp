#include "descriptor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "angle_range.h"
#include "det_math.h"
#include "engine_constants.h"
#include "safe_convert.h"

namespace orvo::recognizer {
namespace {

constexpr int kRadius = 11;
constexpr int kSpatialBins = 4;
constexpr int kAngleBins = 8;
constexpr double kClamp = 0.2;

// One sample position of the descriptor window for one keypoint orientation.
struct Sample {
  int di;
  int dj;
  int cellCount;
  int cells[4];  // row bin * 4 + column bin
  double weights[4];  // wf * wg
};

// The orientation coordinate of a sample's bin relative to the keypoint's orientation.
struct AngleSpread {
  int bins[2];
  double weights[2];
};

struct OrientationTables {
  std::vector<Sample> samples;
  AngleSpread angles[kOrientationBins];
};

OrientationTables MakeTables(int orientationBin) {
  OrientationTables t;
  const double theta = OrientationOfBin(orientationBin);
  const double s = DetSin(theta);
  const double c = DetCos(theta);
  for (int i = -kRadius; i <= kRadius; ++i) {
    for (int j = -kRadius; j <= kRadius; ++j) {
      const double f = (j * s + i * c) / 4.0 + 1.5;
      const double g = (j * c - i * s) / 4.0 + 1.5;
      if (!(f > -1.0 && f < 4.0 && g > -1.0 && g < 4.0)) continue;
      const int fi = FloorToInt(f);
      const int gi = FloorToInt(g);
      const double ff = f - fi;
      const double gf = g - gi;
      Sample sample{i, j, 0, {}, {}};
      for (int a = 0; a < 2; ++a) {
        const int rowBin = fi + a;
        if (rowBin < 0 || rowBin >= kSpatialBins) continue;
        for (int b = 0; b < 2; ++b) {
          const int colBin = gi + b;
          if (colBin < 0 || colBin >= kSpatialBins) continue;
          sample.cells[sample.cellCount] = rowBin * kSpatialBins + colBin;
          sample.weights[sample.cellCount] = (a ? ff : 1.0 - ff) * (b ? gf : 1.0 - gf);
          ++sample.cellCount;
        }
      }
      t.samples.push_back(sample);
    }
  }
  for (int bin = 0; bin < kOrientationBins; ++bin) {
    const double angle =
        IntoOneTurn(bin * kOrientationBinWidth - kPi - 0.001 - theta, TurnEnd::Closed);
    const double o = angle * kAngleBins / kTwoPi;
    int oi = FloorToInt(o);
    const double of = o - oi;
    if (oi >= kAngleBins) oi -= kAngleBins;  // o == 8 exactly: the angle of bin 0
    AngleSpread& spread = t.angles[bin];
    spread.bins[0] = oi;
    spread.bins[1] = oi + 1 == kAngleBins ? 0 : oi + 1;
    spread.weights[0] = 1.0 - of;
    spread.weights[1] = of;
  }
  return t;
}

const OrientationTables& TablesFor(int orientationBin) {
  static const std::vector<OrientationTables> tables = [] {
    std::vector<OrientationTables> all;
    all.reserve(kOrientationBins);
    for (int b = 0; b < kOrientationBins; ++b) all.push_back(MakeTables(b));
    return all;
  }();
  return tables[static_cast<std::size_t>(std::clamp(orientationBin, 0, kOrientationBins - 1))];
}

void Normalize(double v[kDescriptorLength]) {
  double sum = 0.0;
  for (int k = 0; k < kDescriptorLength; ++k) sum += v[k] * v[k];
  const double length = std::sqrt(sum);
  if (length <= 0.0) return;
  for (int k = 0; k < kDescriptorLength; ++k) v[k] /= length;
}

}  // namespace

void QuantizeDescriptor(double values[kDescriptorLength], double descriptorScale,
                        std::uint8_t out[kDescriptorLength]) {
  Normalize(values);
  for (int k = 0; k < kDescriptorLength; ++k) values[k] = std::min(values[k], kClamp);
  Normalize(values);
  for (int k = 0; k < kDescriptorLength; ++k) {
    out[k] = static_cast<std::uint8_t>(std::clamp(FloorToInt(values[k] * descriptorScale), 0, 255));
  }
}

void ComputeDescriptor(const PyramidLevel& level, int row, int col, int orientationBin,
                       double descriptorScale, std::uint8_t out[kDescriptorLength]) {
  const RecognizerImage& mag = *level.magnitude;
  const RecognizerImage& bins = *level.orientation;
  const OrientationTables& tables = TablesFor(orientationBin);
  double values[kDescriptorLength] = {};
  for (const Sample& s : tables.samples) {
    const int r = row + s.di;
    const int c = col + s.dj;
    if (r < 0 || r >= mag.rows - 1 || c < 0 || c >= mag.cols - 1) continue;
    const int m = mag.pixels[r][c];
    if (m <= 0) continue;
    const AngleSpread& angle = tables.angles[bins.pixels[r][c]];
    for (int k = 0; k < s.cellCount; ++k) {
      const double w = m * s.weights[k];
      double* cell = values + s.cells[k] * kAngleBins;
      cell[angle.bins[0]] += w * angle.weights[0];
      cell[angle.bins[1]] += w * angle.weights[1];
    }
  }
  QuantizeDescriptor(values, descriptorScale, out);
}

}  // namespace orvo::recognizer
