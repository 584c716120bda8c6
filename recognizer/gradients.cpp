/*
 * Turns an image into gradient magnitudes in place and writes the gradient directions, as 36 bins
 * of ten degrees, to a second image. ComputeGradientsWith goes down the rows and uses groups of
 * eight pixels, then four, then single pixels through ComputeGradient. VectorGradient and the two
 * vector loops must agree bit for bit, since one row can mix them, so a change to one belongs in
 * all three. PlainGradient is a separate double-precision formula whose results can differ.
 */
#include "gradients.h"

#include <cmath>
#include <cstdlib>

#include "engine_state.h"
#include "safe_convert.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace orvo::recognizer {
namespace {

// t * (C1 - C3 * t * t) approximates atan(t) in bins for |t| <= 1: at t = 1 it gives 4.47, where
// 45 degrees is 4.5 bins.
constexpr double kAtanC1 = 5.571395655990816;
constexpr double kAtanC3 = 1.0997660565851646;
constexpr float kAtanC1f = static_cast<float>(kAtanC1);
constexpr float kAtanC3f = static_cast<float>(kAtanC3);
constexpr int kBins = 36;

std::int16_t FoldBin(int bin) {
  if (bin > kBins - 1) bin -= kBins;
  if (bin < 0 || bin > kBins - 1) bin = 0;  // unreachable for finite input; keeps indices valid
  return static_cast<std::int16_t>(bin);
}

// Differences of 16-bit pixels can give magnitudes up to about 92680, so the value is capped and
// does not wrap to a negative one.
std::int16_t SaturateMagnitude(long long m) {
  return static_cast<std::int16_t>(m > 32767 ? 32767 : (m < 0 ? 0 : m));
}

// The bin is the angle of (dx, dy) plus 180 degrees, in tens of degrees. For dx = 3, dy = 4: t =
// -0.75, base = 27, the sum is about 23.29, so the bin is 23 and the magnitude 5.
GradientSample PlainGradient(int dx, int dy) {
  double t;
  double base;
  // Dividing the smaller difference by the larger keeps |t| <= 1, where the polynomial holds, and
  // proves dx nonzero in this branch.
  if (std::abs(dy) < std::abs(dx)) {
    t = static_cast<double>(dy) / dx;
    // For dx < 0 the angle wraps. With dy > 0, t is negative and the value comes down from 35.999;
    // otherwise t is not negative and it rises from 0, so it stays within 0 to 36.
    base = dx > 0 ? 18.0 : (dy > 0 ? 35.999 : 0.0);
  } else if (dx == 0) {
    t = 0.0;
    // A flat spot, with both differences zero, gets bin 18 and magnitude 0.
    base = dy > 0 ? 27.0 : (dy < 0 ? 9.0 : 18.0);
  } else {
    t = -static_cast<double>(dx) / dy;
    base = dy > 0 ? 27.0 : 9.0;
  }
  const double bin = base + t * (kAtanC1 - kAtanC3 * t * t);
  // Needs 64 bits: one squared difference can reach 65535 * 65535, beyond a 32-bit int.
  const long long squared = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
  return {SaturateMagnitude(static_cast<long long>(std::sqrt(static_cast<double>(squared)))),
          FoldBin(FloorToInt(bin))};
}

// The vector formula one pixel at a time; the SSE2 loop below computes exactly this.
GradientSample VectorGradient(int dx, int dy) {
  const float fdx = static_cast<float>(dx);
  const float fdy = static_cast<float>(dy);
  // Written as a negation so that ties count as steep, as in PlainGradient.
  const bool steep = !(std::abs(dy) < std::abs(dx));
  const float num = steep ? -fdx : fdy;
  const float den = steep ? fdy : fdx;
  // den is zero only when both differences are, because the larger one is the divisor; t = 0 then
  // avoids the NaN of 0 / 0.
  const float t = den == 0.0f ? 0.0f : num / den;
  float base;
  if (!steep) {
    base = dx > 0 ? 18.0f : (dy > 0 ? 35.999f : 0.0f);
  } else {
    base = dy > 0 ? 27.0f : (dy < 0 ? 9.0f : 18.0f);
  }
  const float bin = base + t * (kAtanC1f - kAtanC3f * t * t);
  const float magnitude = std::sqrt(fdx * fdx + fdy * fdy);
  // lrint rounds where PlainGradient truncates: dx = dy = 2 has length 2.83, giving 3 here and 2
  // there.
  return {SaturateMagnitude(std::lrint(magnitude)), FoldBin(FloorToInt(bin))};
}

#if defined(__SSE2__)
// SSE2 has no 32-bit absolute value. For -5 the sign word is -1, the xor gives 4, and subtracting
// -1 gives 5.
__m128i Abs32(__m128i x) {
  const __m128i sign = _mm_srai_epi32(x, 31);
  return _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
}

// Takes a where the mask is set, else b; each lane of the mask must be all ones or all zeros.
__m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Pixels [c, c + 4) of one row; reads p[c .. c+4] and below[c .. c+3].
void VectorGradients4(const std::int16_t* p, const std::int16_t* below, int c,
                      std::int16_t* magOut, std::int16_t* binOut) {
  const __m128i zero = _mm_setzero_si128();
  auto widen = [&](const std::int16_t* src) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    // Doubling each value into both halves of a 32-bit lane and shifting right arithmetically by
    // 16 extends its sign.
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
  };
  const __m128i here = widen(p + c);
  const __m128i dx = _mm_sub_epi32(widen(p + c + 1), here);
  const __m128i dy = _mm_sub_epi32(here, widen(below + c));
  const __m128 fdx = _mm_cvtepi32_ps(dx);
  const __m128 fdy = _mm_cvtepi32_ps(dy);

  // The comparison is strictly less-than, so flipping all its bits gives "steep", ties included.
  const __m128 steep = _mm_castsi128_ps(
      _mm_xor_si128(_mm_cmplt_epi32(Abs32(dy), Abs32(dx)), _mm_set1_epi32(-1)));
  const __m128 num = Select(steep, _mm_sub_ps(_mm_setzero_ps(), fdx), fdy);
  const __m128 den = Select(steep, fdy, fdx);
  const __m128 denZero = _mm_cmpeq_ps(den, _mm_setzero_ps());
  // Lanes with a zero divisor hold NaN after the division; the mask clears them to 0.
  const __m128 t = _mm_andnot_ps(denZero, _mm_div_ps(num, den));

  const __m128 dxPos = _mm_castsi128_ps(_mm_cmpgt_epi32(dx, zero));
  const __m128 dyPos = _mm_castsi128_ps(_mm_cmpgt_epi32(dy, zero));
  const __m128 dyNeg = _mm_castsi128_ps(_mm_cmplt_epi32(dy, zero));
  const __m128 flatBase =
      Select(dxPos, _mm_set1_ps(18.0f), Select(dyPos, _mm_set1_ps(35.999f), _mm_setzero_ps()));
  const __m128 steepBase = Select(dyPos, _mm_set1_ps(27.0f),
                                  Select(dyNeg, _mm_set1_ps(9.0f), _mm_set1_ps(18.0f)));
  const __m128 base = Select(steep, steepBase, flatBase);
  const __m128 poly =
      _mm_sub_ps(_mm_set1_ps(kAtanC1f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(kAtanC3f), t), t));
  // Truncation equals the scalar code's floor because the sum is never negative.
  const __m128i bin = _mm_cvttps_epi32(_mm_add_ps(base, _mm_mul_ps(t, poly)));
  const __m128i over = _mm_cmpgt_epi32(bin, _mm_set1_epi32(kBins - 1));
  const __m128i folded = _mm_sub_epi32(bin, _mm_and_si128(over, _mm_set1_epi32(kBins)));

  const __m128 magnitude =
      _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fdx, fdx), _mm_mul_ps(fdy, fdy)));
  // Rounds by the current rounding mode, as lrint does; the saturating pack below then caps at
  // 32767 like SaturateMagnitude.
  const __m128i m = _mm_cvtps_epi32(magnitude);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(magOut + c), _mm_packs_epi32(m, m));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(binOut + c), _mm_packs_epi32(folded, folded));
}

// Lets these functions use AVX2 while the rest of the file is built without it, so they may be
// called only after ProcessorHasAvx2() says yes.
#define ORVO_AVX2 __attribute__((target("avx2")))

ORVO_AVX2 __m256i Widen8(const std::int16_t* src) {
  return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
}

// blendv picks its second operand where the mask is set, hence the swapped order.
ORVO_AVX2 __m256 Select8(__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps(b, a, mask); }

// Packing the two 128-bit halves explicitly keeps pixel order; the 256-bit pack works per half and
// would interleave them.
ORVO_AVX2 __m128i Narrow8(__m256i v) {
  return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// The same eight pixels at a time: [c, c + 8), reading p[c .. c+8] and below[c .. c+7].
ORVO_AVX2 void VectorGradientsAvx2(const std::int16_t* p, const std::int16_t* below, int c,
                                   std::int16_t* magOut, std::int16_t* binOut) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i here = Widen8(p + c);
  const __m256i dx = _mm256_sub_epi32(Widen8(p + c + 1), here);
  const __m256i dy = _mm256_sub_epi32(here, Widen8(below + c));
  const __m256 fdx = _mm256_cvtepi32_ps(dx);
  const __m256 fdy = _mm256_cvtepi32_ps(dy);

  // AVX2 has just a greater-than comparison for integers, so |dy| < |dx| is written with its
  // operands swapped.
  const __m256 steep = _mm256_castsi256_ps(_mm256_xor_si256(
      _mm256_cmpgt_epi32(_mm256_abs_epi32(dx), _mm256_abs_epi32(dy)), _mm256_set1_epi32(-1)));
  const __m256 num = Select8(steep, _mm256_sub_ps(_mm256_setzero_ps(), fdx), fdy);
  const __m256 den = Select8(steep, fdy, fdx);
  const __m256 denZero = _mm256_cmp_ps(den, _mm256_setzero_ps(), _CMP_EQ_OQ);
  const __m256 t = _mm256_andnot_ps(denZero, _mm256_div_ps(num, den));

  const __m256 dxPos = _mm256_castsi256_ps(_mm256_cmpgt_epi32(dx, zero));
  const __m256 dyPos = _mm256_castsi256_ps(_mm256_cmpgt_epi32(dy, zero));
  const __m256 dyNeg = _mm256_castsi256_ps(_mm256_cmpgt_epi32(zero, dy));
  const __m256 flatBase = Select8(dxPos, _mm256_set1_ps(18.0f),
                                 Select8(dyPos, _mm256_set1_ps(35.999f), _mm256_setzero_ps()));
  const __m256 steepBase = Select8(dyPos, _mm256_set1_ps(27.0f),
                                  Select8(dyNeg, _mm256_set1_ps(9.0f), _mm256_set1_ps(18.0f)));
  const __m256 base = Select8(steep, steepBase, flatBase);
  const __m256 poly = _mm256_sub_ps(_mm256_set1_ps(kAtanC1f),
                                    _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(kAtanC3f), t), t));
  const __m256i bin = _mm256_cvttps_epi32(_mm256_add_ps(base, _mm256_mul_ps(t, poly)));
  const __m256i over = _mm256_cmpgt_epi32(bin, _mm256_set1_epi32(kBins - 1));
  const __m256i folded = _mm256_sub_epi32(bin, _mm256_and_si256(over, _mm256_set1_epi32(kBins)));

  const __m256 magnitude =
      _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(fdx, fdx), _mm256_mul_ps(fdy, fdy)));
  const __m256i m = _mm256_cvtps_epi32(magnitude);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(magOut + c), Narrow8(m));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(binOut + c), Narrow8(folded));
}

#undef ORVO_AVX2

#endif

}  // namespace

GradientSample ComputeGradient(int dx, int dy, bool vectorPath) {
  return vectorPath ? VectorGradient(dx, dy) : PlainGradient(dx, dy);
}

void ComputeGradients(RecognizerImage& image, RecognizerImage& bins, bool vectorPath) {
  ComputeGradientsWith(image, bins, vectorPath, true);
}

// With widest false the four-pixel loop is used even on an AVX2 processor. bins must be at least
// as large as image.
void ComputeGradientsWith(RecognizerImage& image, RecognizerImage& bins, bool vectorPath,
                          bool widest) {
#if defined(__SSE2__)
  const bool avx2 = widest && ProcessorHasAvx2();
#endif
  // Rows must go from top to bottom: each needs the one below still holding pixels, not
  // magnitudes. The last row and column have no forward neighbour, so they keep their pixels and
  // their bins are not written.
  for (int r = 0; r + 1 < image.rows; ++r) {
    std::int16_t* row = image.pixels[r];
    const std::int16_t* below = image.pixels[r + 1];
    std::int16_t* binRow = bins.pixels[r];
    int c = 0;
#if defined(__SSE2__)
    if (vectorPath) {
      // Writing magnitudes in place is safe: each group reads p[c + 8] (p[c + 4]) before the
      // next group overwrites it.
      if (avx2) {
        // The strict bound leaves room to read row[c + 8]. With 20 columns this loop covers 0 to
        // 15, the four-pixel loop finds no room, and the last loop does 16 to 18.
        for (; c + 8 < image.cols; c += 8) VectorGradientsAvx2(row, below, c, row, binRow);
      }
      for (; c + 4 < image.cols; c += 4) VectorGradients4(row, below, c, row, binRow);
    }
#endif
    for (; c + 1 < image.cols; ++c) {
      // Read before row[c] is overwritten; row[c + 1] is still an original pixel at this point.
      const int p = row[c];
      const GradientSample g = ComputeGradient(row[c + 1] - p, p - below[c], vectorPath);
      row[c] = g.magnitude;
      binRow[c] = g.bin;
    }
  }
}

}  // namespace orvo::recognizer
