/*
 * Prepares engine state and images for the tests. Pictures enter through LoadEngineImage or
 * ConstantImage, and the other helpers derive new images from them by cropping, turning or
 * warping, leaving the source unchanged. Results are allocated in the pool the caller names, so
 * they last until that pool is freed, which ResetEngine does for all pools.
 */
#include "engine_images.h"

#include <algorithm>
#include <cmath>

#include "engine_state.h"
#include "entry_points.h"
#include "library.h"
#include "pool.h"

namespace orvo::recognizer::testing {

void ResetEngine() {
  ResetLibrary();
  // PoolRelease rather than PoolFree, so that spare blocks kept by one test are not handed out in
  // the next.
  for (int pool = 0; pool < kPoolCount; ++pool) PoolRelease(pool);
  ResetEngineState();
}

// The weights add up to 128, so white gives 255 * 128 = 32640, which still fits a 16-bit pixel.
int EngineGrey(const std::uint8_t* rgb) { return 38 * rgb[0] + 75 * rgb[1] + 15 * rgb[2]; }

RecognizerImage* LoadEngineImage(const std::string& relativePath, int pool) {
  const auto pixels = testsupport::LoadRgb(testsupport::TestDataPath(relativePath));
  if (!pixels) return nullptr;
  RecognizerImage* image = RecognizerCreateImage(pixels->height, pixels->width, pool);
  if (image == nullptr) return nullptr;
  for (int r = 0; r < pixels->height; ++r) {
    const std::uint8_t* src = pixels->rgb.data() + static_cast<size_t>(r) * pixels->width * 3;
    for (int c = 0; c < pixels->width; ++c) {
      image->pixels[r][c] = static_cast<std::int16_t>(EngineGrey(src + 3 * c));
    }
  }
  return image;
}

// Nothing is clipped: the block must lie wholly inside `in`.
RecognizerImage* CopyBlock(const RecognizerImage& in, int row, int col, int rows, int cols,
                           int pool) {
  RecognizerImage* out = RecognizerCreateImage(rows, cols, pool);
  for (int r = 0; r < rows; ++r) {
    std::copy(in.pixels[row + r] + col, in.pixels[row + r] + col + cols, out->pixels[r]);
  }
  out->tag = in.tag;
  return out;
}

RecognizerImage* ConstantImage(int rows, int cols, int value, int pool) {
  RecognizerImage* image = RecognizerCreateImage(rows, cols, pool);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) image->pixels[r][c] = static_cast<std::int16_t>(value);
  }
  return image;
}

// In a 2 x 3 source, the top right pixel (0, 2) lands at (0, 0) and the top left (0, 0) at (2, 0).
RecognizerImage* RotateQuarterTurn(const RecognizerImage& in, int pool) {
  RecognizerImage* out = RecognizerCreateImage(in.cols, in.rows, pool);
  for (int r = 0; r < in.rows; ++r) {
    for (int c = 0; c < in.cols; ++c) out->pixels[in.cols - 1 - c][r] = in.pixels[r][c];
  }
  return out;
}

// m0 and m1 must not both be zero, since the inverse divides by the sum of their squares.
RecognizerImage* WarpSimilarity(const RecognizerImage& in, int outRows, int outCols, double m0,
                                double m1, double tx, double ty, int pool) {
  RecognizerImage* out = RecognizerCreateImage(outRows, outCols, pool);
  const double det = m0 * m0 + m1 * m1;
  for (int r = 0; r < outRows; ++r) {
    for (int c = 0; c < outCols; ++c) {
      // Inverse of [[m0, -m1], [m1, m0]] is [[m0, m1], [-m1, m0]] / det.
      const double dr = r - tx;
      const double dc = c - ty;
      const double sr = (m0 * dr + m1 * dc) / det;
      const double sc = (-m1 * dr + m0 * dc) / det;
      // Floor, not a plain cast: -0.3 must become -1 to be rejected below, where a cast would give
      // 0.
      const int r0 = static_cast<int>(std::floor(sr));
      const int c0 = static_cast<int>(std::floor(sc));
      // Sampling also reads the next row and column, so a point exactly on the last row or column
      // counts as outside.
      if (r0 < 0 || c0 < 0 || r0 + 1 >= in.rows || c0 + 1 >= in.cols) {
        out->pixels[r][c] = 16384;
        continue;
      }
      const double fr = sr - r0;
      const double fc = sc - c0;
      const double v = (1 - fr) * ((1 - fc) * in.pixels[r0][c0] + fc * in.pixels[r0][c0 + 1]) +
                       fr * ((1 - fc) * in.pixels[r0 + 1][c0] + fc * in.pixels[r0 + 1][c0 + 1]);
      out->pixels[r][c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  return out;
}

}  // namespace orvo::recognizer::testing
