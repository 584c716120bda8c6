/*
 * Lays out an image as a header, a row-pointer table and one contiguous pixel block, three
 * allocations from the same pool.
 */
#include "image.h"

#include <cstdint>
#include <new>

#include "pool.h"

namespace orvo::recognizer {

// Adding 63 and clearing the low six bits rounds up: 64 stays 64, 65 becomes 128.
int ImageRowStride(int cols) { return (cols + 63) & ~63; }

RecognizerImage* CreateImage(int rows, int cols, int pool) {
  if (rows < 1 || cols < 1 || rows > kMaxWorkImageSide || cols > kMaxWorkImageSide) {
    throw std::bad_alloc();
  }
  const std::int64_t stride = ImageRowStride(cols);
  auto* image = PoolNew<RecognizerImage>(pool);
  image->rows = rows;
  image->cols = cols;
  image->tag = 0;
  image->pixels = PoolNew<std::int16_t*>(pool, static_cast<std::size_t>(rows));
  auto* data = static_cast<std::int16_t*>(
      PoolAlloc(pool, static_cast<std::size_t>(stride * rows) * sizeof(std::int16_t)));
  for (std::int64_t r = 0; r < rows; ++r) image->pixels[r] = data + r * stride;
  return image;
}

}  // namespace orvo::recognizer
