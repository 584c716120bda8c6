#include "blur.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "safe_convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Fixed-point taps for output columns [begin, end); every tap array must be readable there.
void FixedTapsRange(const std::int16_t* const taps[kTaps], int begin, int end, std::int16_t* out) {
  int c = begin;
#if defined(__SSE2__)
  __m128i weights[kTaps];
  for (int k = 0; k < kTaps; ++k) weights[k] = _mm_set1_epi16(kFixedWeights[k]);
  const __m128i bias = _mm_set1_epi16(kFixedBias);
  for (; c + 8 <= end; c += 8) {
    __m128i sum = bias;
    for (int k = 0; k < kTaps; ++k) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[k] + c));
      sum = _mm_add_epi16(sum, _mm_mulhi_epi16(p, weights[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), sum);
  }
#endif
  for (; c < end; ++c) out[c] = FixedTaps(taps, c);
}

// Column pass for output row r into `line`.
void BlurColumns(const RecognizerImage& in, int r, bool vectorPath, std::int16_t* line) {
  const std::int16_t* taps[kTaps];
  for (int k = 0; k < kTaps; ++k) {
    taps[k] = in.pixels[std::clamp(r + k - kHalf, 0, in.rows - 1)];
  }
  const bool interior = r >= kHalf && r < in.rows - kHalf;
  if (vectorPath && interior) {
    FixedTapsRange(taps, 0, in.cols, line);
  } else {
    for (int c = 0; c < in.cols; ++c) line[c] = PlainTaps(taps, c);
  }
}

// Row pass over `line` into `out`; `padded` holds the line with kHalf clamped pixels each side.
void BlurRow(const std::int16_t* padded, int cols, bool vectorPath, std::int16_t* out) {
  const std::int16_t* taps[kTaps];
  for (int k = 0; k < kTaps; ++k) taps[k] = padded + k;  // tap k of output c is padded[c + k]
  int begin = 0;
  int end = cols;
  if (vectorPath && cols > 2 * kHalf) {
    begin = kHalf;
    end = cols - kHalf;
    FixedTapsRange(taps, begin, end, out);
    for (int c = 0; c < begin; ++c) out[c] = PlainTaps(taps, c);
    for (int c = end; c < cols; ++c) out[c] = PlainTaps(taps, c);
    return;
  }
  for (int c = 0; c < cols; ++c) out[c] = PlainTaps(taps, c);
}

}  // namespace

void BlurImage(const RecognizerImage& in, RecognizerImage& out, bool vectorPath) {
  const int cols = in.cols;
  std::vector<std::int16_t> padded(static_cast<std::size_t>(cols) + 2 * kHalf);
  std::int16_t* line = padded.data() + kHalf;
  for (int r = 0; r < in.rows; ++r) {
    BlurColumns(in, r, vectorPath, line);
    for (int k = 1; k <= kHalf; ++k) {
      line[-k] = line[0];
      line[cols - 1 + k] = line[cols - 1];
    }
    BlurRow(padded.data(), cols, vectorPath, out.pixels[r]);
  }
}

}  // namespace orvo::recognizer
