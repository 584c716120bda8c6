/*
 * Manages the pixel memory so that the width, the height and the vector change together, whether
 * by creating, moving or releasing.
 */
#include "app/images/dib_buffer.h"

#include <algorithm>

#include "app/images/image_limits.h"

namespace orvo::app {

DibBuffer::DibBuffer(DibBuffer&& other) noexcept
    : m_pixels(std::move(other.m_pixels)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_bitsPerPixel(other.m_bitsPerPixel) {
  // Moving the vector leaves the source's width and height behind; Release zeroes them, so the
  // source becomes a proper empty image.
  other.Release();
}

DibBuffer& DibBuffer::operator=(DibBuffer&& other) noexcept {
  if (this != &other) {
    m_pixels = std::move(other.m_pixels);
    m_width = other.m_width;
    m_height = other.m_height;
    other.Release();
  }
  return *this;
}

int DibBuffer::RowBytes() const {
  return static_cast<int>(m_bitsPerPixel == 16 ? RowBytes16(m_width) : RowBytes24(m_width));
}

bool DibBuffer::Create(int width, int height) {
  if (!ImageSizeAcceptable(width, height)) {
    Release();
    return false;
  }
  if (width != m_width || height != m_height) {
    Release();
    m_width = width;
    m_height = height;
    // RowBytes() works from m_width, so the new width has to be stored before this line.
    if (width > 0 && height > 0) m_pixels.resize(static_cast<std::size_t>(RowBytes()) * height);
  }
  std::fill(m_pixels.begin(), m_pixels.end(), std::uint8_t{0});
  return true;
}

void DibBuffer::Release() {
  m_pixels.clear();
  m_pixels.shrink_to_fit();
  m_width = 0;
  m_height = 0;
}

}  // namespace orvo::app
