#pragma once
// Owned 24-bit frames in the camera layout (bottom-up rows, padded stride) for the detectors'
// tests and benchmarks, drawn in picture coordinates: x from the left, y from the top.

#include <cstdint>
#include <vector>

#include "vision/frame_view.h"

namespace orvo::vision::testing {

struct Bgr {
  std::uint8_t b, g, r;
};

class SyntheticFrame {
 public:
  // stride 0: rows padded to a multiple of 4 bytes.
  SyntheticFrame(int width, int height, Bgr fill = {128, 128, 128}, int stride = 0);

  FrameView View() { return {m_bytes.data(), m_width, m_height, m_stride}; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Stride() const { return m_stride; }
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

  // The pixel at column x of picture row y (0 = top).
  std::uint8_t* At(int x, int y);
  Bgr Get(int x, int y);
  void Set(int x, int y, Bgr color);
  // Columns x0 .. x1 - 1 of picture rows y0 .. y1 - 1.
  void FillRect(int x0, int y0, int x1, int y1, Bgr color);
  // Random grey levels 0 .. 255 from a fixed seed over the same rectangle.
  void Texture(int x0, int y0, int x1, int y1, std::uint32_t seed);
  // The padding bytes after each row's pixels (to check that nothing reads or writes them).
  void FillPadding(std::uint8_t value);

 private:
  int m_width;
  int m_height;
  int m_stride;
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace orvo::vision::testing
