#include "extrema.h"

#include <cstdint>
#include <cstdlib>

#include "safe_convert.h"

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

struct Ring {
  RingPoint points[kRingPoints];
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
  for (const RingPoint& p : TheRing().points) {
    const int r = TruncToInt(row + p.v + 0.5 + 0.5);
    const int c = TruncToInt(col + p.u + 0.5 + 0.5);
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
