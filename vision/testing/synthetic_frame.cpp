/*
 * Builds camera-layout frames in an owned byte array. At alone maps picture coordinates to bytes,
 * and Get, Set, FillRect and Texture all go through it, while FillPadding addresses stored rows
 * directly.
 */
#include "vision/testing/synthetic_frame.h"

#include <random>

namespace orvo::vision::testing {

SyntheticFrame::SyntheticFrame(int width, int height, Bgr fill, int stride)
    : m_width(width),
      m_height(height),
      m_stride(stride > 0 ? stride : FrameView::PaddedStride(width)),
      m_bytes(static_cast<std::size_t>(m_stride) * height, 0) {
  FillRect(0, 0, width, height, fill);
}

std::uint8_t* SyntheticFrame::At(int x, int y) {
  // Needs x and y inside the picture. With height 4 and stride 16, pixel (2, 0) is in stored row
  // 3, at byte 3 * 16 + 6 = 54.
  return m_bytes.data() + static_cast<std::size_t>(m_height - 1 - y) * m_stride + 3 * x;
}

Bgr SyntheticFrame::Get(int x, int y) {
  const std::uint8_t* p = At(x, y);
  return {p[0], p[1], p[2]};
}

void SyntheticFrame::Set(int x, int y, Bgr color) {
  std::uint8_t* p = At(x, y);
  p[0] = color.b;
  p[1] = color.g;
  p[2] = color.r;
}

void SyntheticFrame::FillRect(int x0, int y0, int x1, int y1, Bgr color) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) Set(x, y, color);
  }
}

void SyntheticFrame::Texture(int x0, int y0, int x1, int y1, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 255);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // One draw per pixel in row order, so a rectangle of the same size and seed repeats its
      // pattern wherever it is placed.
      const auto v = static_cast<std::uint8_t>(level(random));
      Set(x, y, {v, v, v});
    }
  }
}

void SyntheticFrame::FillPadding(std::uint8_t value) {
  for (int row = 0; row < m_height; ++row) {
    // Runs zero times when the rows are packed.
    for (int i = 3 * m_width; i < m_stride; ++i) {
      m_bytes[static_cast<std::size_t>(row) * m_stride + i] = value;
    }
  }
}

}  // namespace orvo::vision::testing
