/*
 * Loads test pictures as 8-bit grey, shrinks or crops them, and converts them to engine images.
 * Pixels sit row by row in one vector, so row r, column c is at r * cols + c. Grey values are
 * rounded down to 8 bits before anything else, so an engine image built here and an OpenCV matrix
 * over the same pixels hold the same picture.
 */
#include "bench_images.h"

#include <cstdlib>
#include <stdexcept>

#include "engine_images.h"
#include "entry_points.h"
#include "image_files.h"

namespace orvo::bench {

GreyImage LoadGrey(const std::string& relativePath) {
  const auto rgb = testsupport::LoadRgb(testsupport::TestDataPath(relativePath));
  if (!rgb) throw std::runtime_error("cannot read " + relativePath);
  GreyImage out{rgb->height, rgb->width, {}};
  out.pixels.resize(static_cast<size_t>(out.rows) * out.cols);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = static_cast<std::uint8_t>(recognizer::testing::EngineGrey(&rgb->rgb[3 * i]) / 128);
  }
  return out;
}

GreyImage Reduce(const GreyImage& in, int factor) {
  GreyImage out{in.rows / factor, in.cols / factor, {}};
  out.pixels.resize(static_cast<size_t>(out.rows) * out.cols);
  for (int r = 0; r < out.rows; ++r) {
    for (int c = 0; c < out.cols; ++c) {
      // Columns and rows left over at the right and bottom are dropped, and the mean rounds down:
      // with factor 2, pixels 10, 11, 11, 11 sum to 43 and give 10.
      int sum = 0;
      for (int i = 0; i < factor; ++i) {
        for (int j = 0; j < factor; ++j) sum += in.pixels[(r * factor + i) * in.cols + c * factor + j];
      }
      out.pixels[r * out.cols + c] = static_cast<std::uint8_t>(sum / (factor * factor));
    }
  }
  return out;
}

GreyImage Block(const GreyImage& in, int row, int col, int rows, int cols) {
  GreyImage out{rows, cols, {}};
  out.pixels.resize(static_cast<size_t>(rows) * cols);
  for (int r = 0; r < rows; ++r) {
    // No bounds check: the caller keeps row + rows and col + cols within the source image.
    for (int c = 0; c < cols; ++c) out.pixels[r * cols + c] = in.pixels[(row + r) * in.cols + col + c];
  }
  return out;
}

RecognizerImage* ToEngine(const GreyImage& in, int pool) {
  RecognizerImage* image = RecognizerCreateImage(in.rows, in.cols, pool);
  for (int r = 0; r < in.rows; ++r) {
    for (int c = 0; c < in.cols; ++c) {
      // The largest value, 255 * 128 = 32640, still fits in 16 bits.
      image->pixels[r][c] = static_cast<std::int16_t>(in.pixels[r * in.cols + c] * 128);
    }
  }
  return image;
}

std::vector<GreyImage> FrameSet() {
  return {LoadGrey("images/aero1.jpg"), LoadGrey("images/aero3.jpg"),
          LoadGrey("images/Blender_Suzanne1.jpg"), LoadGrey("images/Blender_Suzanne2.jpg")};
}

}  // namespace orvo::bench
