#include "blur.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine_state.h"
#include "safe_convert.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace orvo::recognizer {
namespace {

constexpr int kTaps = 7;
constexpr int kHalf = 3;
constexpr double kWeights[kTaps] = {0.03, 0.105, 0.222, 0.286, 0.222, 0.105, 0.03};
constexpr std::int16_t kFixedWeights[kTaps] = {1966, 6881, 14549, 18743, 14549, 6881, 1966};
constexpr std::int16_t kFixedBias = 3;

std::int16_t PlainTaps(const std::int16_t* const taps[kTaps], int c) {
  double sum = 0.0;
  for (int k = 0; k < kTaps; ++k) sum += kWeights[k] * taps[k][c];
  return TruncToInt16(sum);
}

std::int16_t FixedTaps(const std::int16_t* const taps[kTaps], int c) {
  std::int16_t sum = kFixedBias;
  for (int k = 0; k < kTaps; ++k) {
    const auto high = static_cast<std::int16_t>((static_cast<std::int32_t>(taps[k][c]) *
                                                 kFixedWeights[k]) >> 16);
    sum = static_cast<std::int16_t>(sum + high);
  }
  return sum;
}

#if defined(__SSE2__)
// Sixteen columns at a time while c + 16 <= end; returns the first column left.
__attribute__((target("avx2"))) int FixedTapsAvx2(const std::int16_t* const taps[kTaps], int c,
                                                  int end, std::int16_t* out) {
  __m256i weights[kTaps];
  for (int k = 0; k < kTaps; ++k) weights[k] = _mm256_set1_epi16(kFixedWeights[k]);
  const __m256i bias = _mm256_set1_epi16(kFixedBias);
  for (; c + 16 <= end; c += 16) {
    __m256i sum = bias;
    for (int k = 0; k < kTaps; ++k) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps[k] + c));
      sum = _mm256_add_epi16(sum, _mm256_mulhi_epi16(p, weights[k]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), sum);
  }
  return c;
}

bool UseAvx2(bool widest) {
  return widest && ProcessorHasAvx2();
}
#endif

#if defined(__SSE2__)
// Plain taps for output columns [c, end), two columns at a time: each column's sum takes
// the same products in the same order as PlainTaps. The weights add up to 1 within rounding,
// so a (finite) sum never leaves the 16-bit range by more than rounding, and clamping to it
// before truncating gives what TruncToInt16 gives. Returns the first column left.
int PlainTapsSse2(const std::int16_t* const taps[kTaps], int c, int end, std::int16_t* out) {
  const __m128d low = _mm_set1_pd(-32768.0);
  const __m128d high = _mm_set1_pd(32767.0);
  for (; c + 2 <= end; c += 2) {
    __m128d sum = _mm_setzero_pd();
    for (int k = 0; k < kTaps; ++k) {
      std::int32_t pair;
      std::memcpy(&pair, taps[k] + c, sizeof pair);
      const __m128i two = _mm_cvtsi32_si128(pair);
      const __m128d p = _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(two, two), 16));
      sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(kWeights[k]), p));
    }
    const __m128i v = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(sum, low), high));
    out[c] = static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
    out[c + 1] = static_cast<std::int16_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
  }
  return c;
}
#endif

#if defined(__SSE2__)
// The same four columns at a time while c + 4 <= end; returns the first column left.
__attribute__((target("avx2"))) int PlainTapsAvx2(const std::int16_t* const taps[kTaps], int c,
                                                  int end, std::int16_t* out) {
  const __m256d low = _mm256_set1_pd(-32768.0);
  const __m256d high = _mm256_set1_pd(32767.0);
  for (; c + 4 <= end; c += 4) {
    __m256d sum = _mm256_setzero_pd();
    for (int k = 0; k < kTaps; ++k) {
      const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps[k] + c));
      const __m256d value = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(p));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(kWeights[k]), value));
    }
    const __m128i v = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(sum, low), high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packs_epi32(v, v));
  }
  return c;
}
#endif

// Plain taps for output columns [begin, end).
void PlainTapsRange(const std::int16_t* const taps[kTaps], int begin, int end, bool widest,
                    std::int16_t* out) {
  int c = begin;
#if defined(__SSE2__)
  if (UseAvx2(widest)) c = PlainTapsAvx2(taps, c, end, out);
  c = PlainTapsSse2(taps, c, end, out);
#endif
  for (; c < end; ++c) out[c] = PlainTaps(taps, c);
}

// Fixed-point taps for output columns [begin, end); every tap array must be readable there and
// must not share pixels with `out`.
void FixedTapsRange(const std::int16_t* const taps[kTaps], int begin, int end, bool widest,
                    std::int16_t* out) {
  int c = begin;
#if defined(__SSE2__)
  if (UseAvx2(widest)) c = FixedTapsAvx2(taps, c, end, out);
  __m128i weights[kTaps];
  for (int k = 0; k < kTaps; ++k) weights[k] = _mm_set1_epi16(kFixedWeights[k]);
  const __m128i bias = _mm_set1_epi16(kFixedBias);
  auto eight = [&](int first) {
    __m128i sum = bias;
    for (int k = 0; k < kTaps; ++k) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[k] + first));
      sum = _mm_add_epi16(sum, _mm_mulhi_epi16(p, weights[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first), sum);
  };
  for (; c + 8 <= end; c += 8) eight(c);
  // The last few columns: one more group ending at `end`, recomputing some already written.
  if (c < end && end - begin >= 8) {
    eight(end - 8);
    c = end;
  }
#endif
  for (; c < end; ++c) out[c] = FixedTaps(taps, c);
}

// Column pass for output row r into `line`.
void BlurColumns(const RecognizerImage& in, int r, bool vectorPath, bool widest,
                 std::int16_t* line) {
  const std::int16_t* taps[kTaps];
  for (int k = 0; k < kTaps; ++k) {
    taps[k] = in.pixels[std::clamp(r + k - kHalf, 0, in.rows - 1)];
  }
  const bool interior = r >= kHalf && r < in.rows - kHalf;
  if (vectorPath && interior) {
    FixedTapsRange(taps, 0, in.cols, widest, line);
  } else {
    PlainTapsRange(taps, 0, in.cols, widest, line);
  }
}

// Row pass over `line` into `out`; `padded` holds the line with kHalf clamped pixels each side.
void BlurRow(const std::int16_t* padded, int cols, bool vectorPath, bool widest,
             std::int16_t* out) {
  const std::int16_t* taps[kTaps];
  for (int k = 0; k < kTaps; ++k) taps[k] = padded + k;  // tap k of output c is padded[c + k]
  int begin = 0;
  int end = cols;
  if (vectorPath && cols > 2 * kHalf) {
    begin = kHalf;
    end = cols - kHalf;
    FixedTapsRange(taps, begin, end, widest, out);
    PlainTapsRange(taps, 0, begin, widest, out);
    PlainTapsRange(taps, end, cols, widest, out);
    return;
  }
  PlainTapsRange(taps, 0, cols, widest, out);
}

}  // namespace

void BlurImage(const RecognizerImage& in, RecognizerImage& out, bool vectorPath) {
  BlurImageWith(in, out, vectorPath, true);
}

void BlurImageWith(const RecognizerImage& in, RecognizerImage& out, bool vectorPath,
                   bool widest) {
  const int cols = in.cols;
  std::vector<std::int16_t> padded(static_cast<std::size_t>(cols) + 2 * kHalf);
  std::int16_t* line = padded.data() + kHalf;
  for (int r = 0; r < in.rows; ++r) {
    BlurColumns(in, r, vectorPath, widest, line);
    for (int k = 1; k <= kHalf; ++k) {
      line[-k] = line[0];
      line[cols - 1 + k] = line[cols - 1];
    }
    BlurRow(padded.data(), cols, vectorPath, widest, out.pixels[r]);
  }
}

}  // namespace orvo::recognizer
