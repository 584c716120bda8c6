#include "extrema.h"

#include <cstdint>
#include <cstdlib>

#include "safe_convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::recognizer {
namespace {

constexpr int kRingPoints = 40;
// cos and sin of 0.157079635 (9 degrees with pi = 3.1415927), correctly rounded.
constexpr double kRingCos = 0x1.f9b2493fe0028p-1;
constexpr double kRingSin = 0x1.4060b6c94557ap-3;

struct RingPoint {
  double u;
  double v;
};

// A ring sample's row (column) from the keypoint's: trunc(row + v + 0.5 + 0.5).
int RingCoordinate(int at, double offset) { return TruncToInt(at + offset + 0.5 + 0.5); }

struct Ring {
  RingPoint points[kRingPoints];
  // Each point's whole offsets, RingCoordinate(at, v) - at (likewise u), for every `at` in
  // [kFirstSteady, steadyEnd): checked at every such value once, so that the ring test can
  // add integers there. steadyEnd is kFirstSteady when some point does not keep its offset.
  static constexpr int kFirstSteady = 4;
  static constexpr int kSteadyEnd = 2048;  // beyond the largest level of a doubled 640 x 480 frame
  int rowOffsets[kRingPoints];
  int colOffsets[kRingPoints];
  int steadyEnd = kFirstSteady;
  Ring() {
    double u = 3.0;
    double v = 0.0;
    for (auto& p : points) {
      p = {u, v};
      const double nu = u * kRingCos - v * kRingSin;
      const double nv = u * kRingSin + v * kRingCos;
      u = nu;
      v = nv;
    }
    for (int k = 0; k < kRingPoints; ++k) {
      rowOffsets[k] = RingCoordinate(kFirstSteady, points[k].v) - kFirstSteady;
      colOffsets[k] = RingCoordinate(kFirstSteady, points[k].u) - kFirstSteady;
      for (int at = kFirstSteady; at < kSteadyEnd; ++at) {
        if (RingCoordinate(at, points[k].v) != at + rowOffsets[k] ||
            RingCoordinate(at, points[k].u) != at + colOffsets[k]) {
          return;
        }
      }
    }
    steadyEnd = kSteadyEnd;
  }
};

const Ring& TheRing() {
  static const Ring ring;
  return ring;
}

// True when no value of the 3 x 3 block around (row, col) lies beyond v.
bool BlockPasses(const RecognizerImage& dog, int row, int col, int v) {
  for (int r = row - 1; r <= row + 1; ++r) {
    const std::int16_t* p = dog.pixels[r];
    for (int c = col - 1; c <= col + 1; ++c) {
      if (v > 0 ? p[c] > v : p[c] < v) return false;
    }
  }
  return true;
}

bool RingPasses(const RecognizerImage& dog, int row, int col, int v, double ringFactor) {
  const double limit = ringFactor * v;
  const Ring& ring = TheRing();
  const bool steady = row >= Ring::kFirstSteady && row < ring.steadyEnd &&
                      col >= Ring::kFirstSteady && col < ring.steadyEnd;
  for (int k = 0; k < kRingPoints; ++k) {
    const int r = steady ? row + ring.rowOffsets[k] : RingCoordinate(row, ring.points[k].v);
    const int c = steady ? col + ring.colOffsets[k] : RingCoordinate(col, ring.points[k].u);
    if (r < 0 || r >= dog.rows || c < 0 || c >= dog.cols) continue;
    const int sample = dog.pixels[r][c];
    if (v > 0 ? sample > limit : sample < limit) return false;
  }
  return true;
}

}  // namespace

bool IsKeypoint(const Pyramid& pyramid, int level, int row, int col, double peakThreshold,
                double ringFactor) {
  const RecognizerImage& dog = *pyramid.levels[level].dog;
  const int v = dog.pixels[row][col];
  if (!(std::abs(v) > peakThreshold)) return false;
  if (!BlockPasses(dog, row, col, v)) return false;
  if (!BlockPasses(*pyramid.levels[level - 1].dog, (3 * row + 1) / 2, (3 * col + 1) / 2, v)) {
    return false;
  }
  if (!BlockPasses(*pyramid.levels[level + 1].dog, 2 * row / 3, 2 * col / 3, v)) return false;
  return RingPasses(dog, row, col, v, ringFactor);
}

int RowKeypoints(const Pyramid& pyramid, int level, int row, int first, int last,
                 double peakThreshold, double ringFactor, int* out) {
  const RecognizerImage& dog = *pyramid.levels[level].dog;
  const std::int16_t* values = dog.pixels[row];
  int count = 0;
  int col = first;
#if defined(__SSE2__)
  // For an integer v, |v| > t exactly when |v| > floor(t); for 0 <= t < 32767 that is v > T or
  // v < -T with T = floor(t) in 16 bits, and v > T implies v > 0 (a maximum is sought), v < -T
  // implies v < 0 (a minimum). Other thresholds take the plain loop.
  if (peakThreshold >= 0.0 && peakThreshold < 32767.0) {
    const auto floorThreshold = static_cast<std::int16_t>(peakThreshold);
    const __m128i above = _mm_set1_epi16(floorThreshold);
    const __m128i below = _mm_set1_epi16(static_cast<std::int16_t>(-floorThreshold));
    const std::int16_t* rows[3] = {dog.pixels[row - 1], values, dog.pixels[row + 1]};
    auto load = [](const std::int16_t* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // Eight columns at a time while column col + 8 (the last one read) is at most last + 1.
    for (; col + 7 <= last; col += 8) {
      const __m128i v = load(values + col);
      __m128i high = v;
      __m128i low = v;
      for (const std::int16_t* p : rows) {
        for (int d = -1; d <= 1; ++d) {
          const __m128i n = load(p + col + d);
          high = _mm_max_epi16(high, n);
          low = _mm_min_epi16(low, n);
        }
      }
      const __m128i maximum = _mm_andnot_si128(_mm_cmpgt_epi16(high, v), _mm_cmpgt_epi16(v, above));
      const __m128i minimum = _mm_andnot_si128(_mm_cmplt_epi16(low, v), _mm_cmplt_epi16(v, below));
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_packs_epi16(_mm_or_si128(maximum, minimum), _mm_setzero_si128())));
      for (; mask != 0; mask &= mask - 1) {
        const int c = col + __builtin_ctz(mask);
        if (IsKeypoint(pyramid, level, row, c, peakThreshold, ringFactor)) out[count++] = c;
      }
    }
  }
#endif
  for (; col <= last; ++col) {
    if (!(std::abs(values[col]) > peakThreshold)) continue;  // the common case, inline
    if (IsKeypoint(pyramid, level, row, col, peakThreshold, ringFactor)) out[count++] = col;
  }
  return count;
}

double ParabolaOffset(int prev, int centre, int next) {
  const int denominator = prev + next - 2 * centre;
  if (denominator == 0) return 0.0;  // flat: no better place than the pixel itself
  return 0.5 * (prev - next) / denominator;
}

KeypointPlace PlaceKeypoint(const Pyramid& pyramid, int level, int row, int col, bool doubled) {
  const RecognizerImage& dog = *pyramid.levels[level].dog;
  const int centre = dog.pixels[row][col];
  const double dr = ParabolaOffset(dog.pixels[row - 1][col], centre, dog.pixels[row + 1][col]);
  const double dc = ParabolaOffset(dog.pixels[row][col - 1], centre, dog.pixels[row][col + 1]);
  double spacing = 1.0;
  for (int i = 0; i < level; ++i) spacing *= 1.5;
  KeypointPlace place;
  place.scale = spacing * 1.414;
  place.row = (row + dr + 0.5) * place.scale * 0.7072135785007072;
  place.col = (col + dc + 0.5) * place.scale * 0.7072135785007072;
  if (doubled) {
    place.scale /= 2.0;
    place.row /= 2.0;
    place.col /= 2.0;
  }
  return place;
}

}  // namespace orvo::recognizer
