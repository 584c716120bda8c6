#pragma once
// The owned pixel memory shared by the 24- and 16-bit bitmaps: width, height and rows padded to
// a multiple of 4 bytes, bottom-up. Bits() is null while the image is empty.

#include <cstdint>
#include <vector>

namespace orvo::app {

class DibBuffer {
 public:
  std::uint8_t* Bits() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  const std::uint8_t* Bits() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Size() const { return static_cast<int>(m_pixels.size()); }
  bool IsEmpty() const { return m_pixels.empty(); }
  int RowBytes() const;

  // Makes the image width x height (when the size differs, the old memory goes first) and
  // clears every pixel to 0; creating at the current size therefore only clears. A size of 0 in
  // either direction gives an empty image. False (and an empty image) when the size is negative
  // or beyond the limits of image_limits.h.
  bool Create(int width, int height);
  // Frees the pixels; width, height and size become 0.
  void Release();

  bool operator==(const DibBuffer& other) const = default;

 protected:
  explicit DibBuffer(int bitsPerPixel) : m_bitsPerPixel(bitsPerPixel) {}
  DibBuffer(const DibBuffer&) = default;
  DibBuffer& operator=(const DibBuffer&) = default;
  DibBuffer(DibBuffer&& other) noexcept;
  DibBuffer& operator=(DibBuffer&& other) noexcept;
  ~DibBuffer() = default;

 private:
  std::vector<std::uint8_t> m_pixels;
  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel;  // 24 or 16
};

}  // namespace orvo::app
