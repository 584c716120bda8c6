#include "descriptor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "angle_range.h"
#include "det_math.h"
#include "engine_constants.h"
#include "engine_state.h"
#include "safe_convert.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace orvo::recognizer {
namespace {

constexpr int kRadius = 11;
constexpr int kSpatialBins = 4;
constexpr int kAngleBins = 8;
constexpr int kCells = kSpatialBins * kSpatialBins;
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

// The window's 23 x 23 positions, row by row, as the vector kernels gather them.
constexpr int kWindow = 2 * kRadius + 1;
constexpr int kWindowSize = kWindow * kWindow;

// The vector kernels sum kGroup cells side by side, one accumulator each.
constexpr int kGroup = 4;
constexpr int kGroups = kCells / kGroup;

// One sample as seen from one spatial cell.
struct CellTap {
  int position;   // (di + 11) * 23 + dj + 11
  double weight;  // wf * wg
};

struct OrientationTables {
  std::vector<Sample> samples;
  AngleSpread angles[kOrientationBins];
  // The same samples by cell for the vector kernels: group g's step k holds the k-th sample of
  // each of cells g * 4 .. g * 4 + 3, in window order, so every element receives its terms in
  // the same order as above. Shorter cells are padded with zero weights (on one of their
  // samples), which add +0.0.
  std::vector<CellTap> groupTaps;
  int groupStart[kGroups + 1];  // in steps of kGroup taps
  // Per window row (di + 11): the columns dj + 11 of its samples, [first, end).
  int rowFirst[kWindow];
  int rowEnd[kWindow];
  // Per orientation bin of a sample: the 8 angle weights of one cell, zero but at the two bins.
  alignas(64) double angleRows[kOrientationBins][kAngleBins];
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
    for (double& w : t.angleRows[bin]) w = 0.0;
    t.angleRows[bin][spread.bins[0]] = spread.weights[0];
    t.angleRows[bin][spread.bins[1]] = spread.weights[1];
  }
  for (int i = 0; i < kWindow; ++i) t.rowFirst[i] = t.rowEnd[i] = 0;
  for (const Sample& sample : t.samples) {  // each row's samples are one run of columns
    const int i = sample.di + kRadius;
    if (t.rowFirst[i] == t.rowEnd[i]) t.rowFirst[i] = sample.dj + kRadius;
    t.rowEnd[i] = sample.dj + kRadius + 1;
  }
  std::vector<CellTap> cellTaps[kCells];
  for (const Sample& sample : t.samples) {
    for (int k = 0; k < sample.cellCount; ++k) {
      cellTaps[sample.cells[k]].push_back(
          {(sample.di + kRadius) * kWindow + sample.dj + kRadius, sample.weights[k]});
    }
  }
  for (int g = 0; g < kGroups; ++g) {
    t.groupStart[g] = static_cast<int>(t.groupTaps.size()) / kGroup;
    std::size_t steps = 0;
    for (int q = 0; q < kGroup; ++q) steps = std::max(steps, cellTaps[g * kGroup + q].size());
    for (std::size_t k = 0; k < steps; ++k) {
      for (int q = 0; q < kGroup; ++q) {
        const std::vector<CellTap>& taps = cellTaps[g * kGroup + q];
        t.groupTaps.push_back(k < taps.size() ? taps[k] : CellTap{taps[0].position, 0.0});
      }
    }
  }
  t.groupStart[kGroups] = static_cast<int>(t.groupTaps.size()) / kGroup;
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

// Normalize and QuantizeValues are inlined into one copy per instruction set below: the same
// operations in the same order, only wider where the elements are independent.
inline __attribute__((always_inline)) void Normalize(double v[kDescriptorLength]) {
  double sum = 0.0;
  for (int k = 0; k < kDescriptorLength; ++k) sum += v[k] * v[k];
  const double length = std::sqrt(sum);
  if (length <= 0.0) return;
  for (int k = 0; k < kDescriptorLength; ++k) v[k] /= length;
}

inline __attribute__((always_inline)) void QuantizeValues(double values[kDescriptorLength],
                                                          double descriptorScale,
                                                          std::uint8_t out[kDescriptorLength]) {
  Normalize(values);
  for (int k = 0; k < kDescriptorLength; ++k) values[k] = std::min(values[k], kClamp);
  Normalize(values);
  // min(255, floor(v)) and 0 below zero: at and above 0 the floor is the truncation, and every
  // negative value (or NaN) gives 0 after the clamp, so no floor is needed.
  for (int k = 0; k < kDescriptorLength; ++k) {
    const double v = values[k] * descriptorScale;
    const double clamped = v >= 0.0 ? (v < 255.0 ? v : 255.0) : 0.0;
    out[k] = static_cast<std::uint8_t>(static_cast<int>(clamped));
  }
}

void QuantizePortable(double values[kDescriptorLength], double descriptorScale,
                      std::uint8_t out[kDescriptorLength]) {
  QuantizeValues(values, descriptorScale, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) void QuantizeAvx512(double values[kDescriptorLength],
                                                       double descriptorScale,
                                                       std::uint8_t out[kDescriptorLength]) {
  QuantizeValues(values, descriptorScale, out);
}

__attribute__((target("avx2"))) void QuantizeAvx2(double values[kDescriptorLength],
                                                  double descriptorScale,
                                                  std::uint8_t out[kDescriptorLength]) {
  QuantizeValues(values, descriptorScale, out);
}
#endif

bool Inside(const RecognizerImage& mag, int r, int c) {
  return r >= 0 && r < mag.rows - 1 && c >= 0 && c < mag.cols - 1;
}

void AccumulatePortable(const RecognizerImage& mag, const RecognizerImage& bins, int row, int col,
                        const OrientationTables& tables, double values[kDescriptorLength]) {
  for (const Sample& s : tables.samples) {
    const int r = row + s.di;
    const int c = col + s.dj;
    if (!Inside(mag, r, c)) continue;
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
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVO_DESCRIPTOR_VECTOR_KERNELS 1

// The window around (row, col): each position's magnitude (0 outside the gradient area or when
// not positive) and the angle row of its orientation bin.
struct WindowSamples {
  double magnitude[kWindowSize];
  const double* angles[kWindowSize];
};

// Inlined into each kernel, so that it is compiled for the kernel's instruction set.
inline __attribute__((always_inline)) void GatherWindow(const RecognizerImage& mag,
                                                        const RecognizerImage& bins, int row,
                                                        int col, const OrientationTables& tables,
                                                        WindowSamples& w) {
  for (int i = 0; i < kWindow; ++i) {
    double* m = w.magnitude + i * kWindow;
    const double** a = w.angles + i * kWindow;
    const int r = row - kRadius + i;
    // Columns of this row's samples inside the gradient area; the others count zero.
    int first = tables.rowFirst[i];
    int end = tables.rowEnd[i];
    if (r < 0 || r >= mag.rows - 1) {
      first = end;
    } else {
      first = std::max(first, kRadius - col);
      end = std::min(end, mag.cols - 1 - col + kRadius);
    }
    for (int j = tables.rowFirst[i]; j < first; ++j) {
      m[j] = 0.0;
      a[j] = tables.angleRows[0];
    }
    for (int j = std::max(end, first); j < tables.rowEnd[i]; ++j) {
      m[j] = 0.0;
      a[j] = tables.angleRows[0];
    }
    if (first >= end) continue;
    const std::int16_t* magRow = mag.pixels[r];
    const std::int16_t* binRow = bins.pixels[r];
    const int left = col - kRadius;  // image column of window column 0
    for (int j = first; j < end; ++j) {
      m[j] = std::max<int>(magRow[left + j], 0);
      a[j] = tables.angleRows[binRow[left + j]];
    }
  }
}

// Cells side by side, each cell's 8 elements in one vector: each sample adds (m * weight) times
// its angle row, whose other elements are +0.0. The elements are sums of non-negative terms, so
// adding +0.0 leaves them exactly as the portable kernel's skipped additions do; samples outside
// the gradient area or with m <= 0 add zeros too.
__attribute__((target("avx512f"))) void AccumulateAvx512(
    const RecognizerImage& mag, const RecognizerImage& bins, int row, int col,
    const OrientationTables& tables, double values[kDescriptorLength]) {
  WindowSamples window;
  GatherWindow(mag, bins, row, col, tables, window);
  for (int g = 0; g < kGroups; ++g) {
    __m512d sum[kGroup];
    for (__m512d& v : sum) v = _mm512_setzero_pd();
    const CellTap* tap = tables.groupTaps.data() + tables.groupStart[g] * kGroup;
    const CellTap* end = tables.groupTaps.data() + tables.groupStart[g + 1] * kGroup;
    for (; tap != end; tap += kGroup) {
      for (int q = 0; q < kGroup; ++q) {
        const int p = tap[q].position;
        const __m512d w = _mm512_mul_pd(_mm512_set1_pd(window.magnitude[p]),
                                        _mm512_set1_pd(tap[q].weight));
        sum[q] = _mm512_add_pd(sum[q], _mm512_mul_pd(w, _mm512_load_pd(window.angles[p])));
      }
    }
    for (int q = 0; q < kGroup; ++q) {
      _mm512_storeu_pd(values + (g * kGroup + q) * kAngleBins, sum[q]);
    }
  }
}

__attribute__((target("avx2"))) void AccumulateAvx2(
    const RecognizerImage& mag, const RecognizerImage& bins, int row, int col,
    const OrientationTables& tables, double values[kDescriptorLength]) {
  WindowSamples window;
  GatherWindow(mag, bins, row, col, tables, window);
  for (int g = 0; g < kGroups; ++g) {
    __m256d low[kGroup];
    __m256d high[kGroup];
    for (int q = 0; q < kGroup; ++q) low[q] = high[q] = _mm256_setzero_pd();
    const CellTap* tap = tables.groupTaps.data() + tables.groupStart[g] * kGroup;
    const CellTap* end = tables.groupTaps.data() + tables.groupStart[g + 1] * kGroup;
    for (; tap != end; tap += kGroup) {
      for (int q = 0; q < kGroup; ++q) {
        const int p = tap[q].position;
        const __m256d w = _mm256_mul_pd(_mm256_set1_pd(window.magnitude[p]),
                                        _mm256_set1_pd(tap[q].weight));
        const double* angles = window.angles[p];
        low[q] = _mm256_add_pd(low[q], _mm256_mul_pd(w, _mm256_load_pd(angles)));
        high[q] = _mm256_add_pd(high[q], _mm256_mul_pd(w, _mm256_load_pd(angles + 4)));
      }
    }
    for (int q = 0; q < kGroup; ++q) {
      _mm256_storeu_pd(values + (g * kGroup + q) * kAngleBins, low[q]);
      _mm256_storeu_pd(values + (g * kGroup + q) * kAngleBins + 4, high[q]);
    }
  }
}
#endif

// The widest kernel this processor runs, found once.
DescriptorKernel BestKernel() {
  static const DescriptorKernel best = [] {
#if defined(ORVO_DESCRIPTOR_VECTOR_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return DescriptorKernel::Avx512;
    if (ProcessorHasAvx2()) return DescriptorKernel::Avx2;
#endif
    return DescriptorKernel::Portable;
  }();
  return best;
}

}  // namespace

bool DescriptorKernelAvailable(DescriptorKernel kernel) {
  return kernel <= BestKernel();
}

void AccumulateDescriptor(const PyramidLevel& level, int row, int col, int orientationBin,
                          DescriptorKernel kernel, double values[kDescriptorLength]) {
  const RecognizerImage& mag = *level.magnitude;
  const RecognizerImage& bins = *level.orientation;
  const OrientationTables& tables = TablesFor(orientationBin);
  switch (kernel) {
#if defined(ORVO_DESCRIPTOR_VECTOR_KERNELS)
    case DescriptorKernel::Avx512:
      AccumulateAvx512(mag, bins, row, col, tables, values);
      return;
    case DescriptorKernel::Avx2:
      AccumulateAvx2(mag, bins, row, col, tables, values);
      return;
#endif
    default:
      std::fill(values, values + kDescriptorLength, 0.0);
      AccumulatePortable(mag, bins, row, col, tables, values);
      return;
  }
}

void QuantizeDescriptor(double values[kDescriptorLength], double descriptorScale,
                        DescriptorKernel kernel, std::uint8_t out[kDescriptorLength]) {
  switch (kernel) {
#if defined(ORVO_DESCRIPTOR_VECTOR_KERNELS)
    case DescriptorKernel::Avx512:
      QuantizeAvx512(values, descriptorScale, out);
      return;
    case DescriptorKernel::Avx2:
      QuantizeAvx2(values, descriptorScale, out);
      return;
#endif
    default:
      QuantizePortable(values, descriptorScale, out);
      return;
  }
}

void QuantizeDescriptor(double values[kDescriptorLength], double descriptorScale,
                        std::uint8_t out[kDescriptorLength]) {
  QuantizeDescriptor(values, descriptorScale, BestKernel(), out);
}

void ComputeDescriptor(const PyramidLevel& level, int row, int col, int orientationBin,
                       double descriptorScale, std::uint8_t out[kDescriptorLength]) {
  const DescriptorKernel kernel = BestKernel();
  double values[kDescriptorLength];
  AccumulateDescriptor(level, row, col, orientationBin, kernel, values);
  QuantizeDescriptor(values, descriptorScale, kernel, out);
}

}  // namespace orvo::recognizer
