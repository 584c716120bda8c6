// The chroma test in fixed point (scale 4096): with the BT.601 coefficients times 4096,
// truncated, a pixel's offsets from the neutral chroma are
//   cb = 1798 B - 1191 G - 606 R,   cr = 1798 R - 1507 G - 290 B,
// compared strictly against the window (target +- sensitivity - 128) x 4096. The second
// component is computed only for pixels that pass the first.
#include "vision/color_blob_finder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vision/icluster.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

constexpr double kFixedScale = 4096.0;
constexpr double kGap = 1.0;

// Running totals of one cluster. The first pixel added sets the box, so the zero starting values
// never widen it; the means are sum / count, valid once count is above 0.
struct ClusterSummary {
  int count = 0;
  int minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
  double rowSum = 0.0, colSum = 0.0;

  void Add(int r, int c) {
    if (count++ == 0) {
      minRow = maxRow = r;
      minCol = maxCol = c;
    } else {
      minRow = std::min(minRow, r);
      maxRow = std::max(maxRow, r);
      minCol = std::min(minCol, c);
      maxCol = std::max(maxCol, c);
    }
    rowSum += r;
    colSum += c;
  }
};

}  // namespace

ColorBlobFinder::ColorBlobFinder() = default;

// Red is the lowest byte. Pure red, 0x0000FF, gives Cb = 128 - 37.74 = 90.26 and Cr = 128 +
// 111.945 = 239.945.
void ColorBlobFinder::SetColor(ColorRef color) {
  const double R = color & 0xFF, G = (color >> 8) & 0xFF, B = (color >> 16) & 0xFF;
  m_cb = 0.439 * B - (0.148 * R + 0.291 * G) + 128.0;
  m_cr = 0.439 * R - 0.368 * G - 0.071 * B + 128.0;
}

void ColorBlobFinder::SetMinBlobSize(int pixels) { m_minBlobSize = pixels; }

bool ColorBlobFinder::FindLargest(const FrameView& frame, double sensitivity, int* centreX,
                                  int* centreY, bool rowsBottomUp) {
  // Returns before the list is touched, so the blobs of the previous search remain.
  if (frame.bits == nullptr) return false;
  m_sensitivity = sensitivity;
  if (sensitivity > 0.01 && frame.Valid()) {
    Segment(frame, rowsBottomUp);
  } else {
    m_blobs.clear();
  }
  // Areas are whole numbers, so starting one below the minimum lets an area equal to it win. If no
  // blob wins, `best` stays below the minimum and the final comparison gives false.
  double best = m_minBlobSize - 1.0;
  for (const ColorBlob& blob : m_blobs) {
    // The sides are coordinate differences, not pixel counts: columns 0 to 10 measure 10, and a
    // blob one pixel wide has area 0. The absolute value covers both row orders.
    const double area = static_cast<double>(std::abs(blob.x1 - blob.x2)) *
                        static_cast<double>(std::abs(blob.y1 - blob.y2));
    if (area > best) {
      best = area;
      *centreX = blob.cx;
      if (centreY != nullptr) *centreY = blob.cy;
    }
  }
  return best >= m_minBlobSize;
}

void ColorBlobFinder::Segment(const FrameView& frame, bool rowsBottomUp) {
  m_blobs.clear();
  const int w = frame.width, h = frame.height;
  // The 128 is taken off because the pixel formulas leave it out. For pure red and sensitivity 10
  // the Cb window is -47.74 to -27.74, scaled to -195543 and -113623; a pure red pixel gives -606
  // x 255 = -154530 and lies inside.
  const auto bound = [](double value) { return static_cast<long>(value * kFixedScale); };
  const long cbHigh = bound(m_cbFactor * m_sensitivity + m_cb - 128.0);
  const long cbLow = bound(m_cb - m_cbFactor * m_sensitivity - 128.0);
  const long crHigh = bound(m_crFactor * m_sensitivity + m_cr - 128.0);
  const long crLow = bound(m_cr - m_crFactor * m_sensitivity - 128.0);

  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  Buffer<std::uint8_t> mask = alloc_buffer<std::uint8_t>(n, false, "Segment", "mask");
  Buffer<int> labels = alloc_buffer<int>(n, false, "Segment", "labels");
  // The list is already empty, so after a failed allocation FindLargest finds no winner.
  if (!mask || !labels) return;
  for (int r = 0; r < h; ++r) {
    // Rows are found by stride, not by 3 x width, so padding between rows is skipped.
    const std::uint8_t* p = frame.bits + static_cast<std::ptrdiff_t>(r) * frame.stride;
    std::uint8_t* line = mask.get() + static_cast<std::size_t>(r) * w;
    for (int c = 0; c < w; ++c, p += 3) {
      const long B = p[0], G = p[1], R = p[2];
      const long cb = 1798 * B - 1191 * G - 606 * R;
      bool hit = false;
      if (cb > cbLow && cb < cbHigh) {
        const long cr = 1798 * R - 1507 * G - 290 * B;
        hit = cr > crLow && cr < crHigh;
      }
      line[c] = hit ? 1 : 0;
    }
  }
  int clusters = 0;
  if (icluster(h, w, mask.get(), kGap, &clusters, labels.get()) != 0 || clusters == 0) return;

  // Pixel count, bounding box and mean position of every cluster in one scan of the labels
  // (the results of cluster_extent and cluster_mean, summed in the same order).
  std::vector<ClusterSummary> summary(static_cast<std::size_t>(clusters) + 1);
  // The label indexes `summary` unchecked, which relies on icluster giving no label above
  // `clusters`.
  for (int r = 0; r < h; ++r) {
    const int* line = labels.get() + static_cast<std::size_t>(r) * w;
    for (int c = 0; c < w; ++c) {
      if (line[c] != 0) summary[line[c]].Add(r, c);
    }
  }
  // Blobs are stored in ascending label order, which decides which one FindLargest keeps among
  // equal areas.
  for (int l = 1; l <= clusters; ++l) {
    const ClusterSummary& cluster = summary[l];
    // This limit counts matching pixels, while FindLargest applies the same number to box area. A
    // solid 10 x 10 blob has 100 pixels and is kept at the default, but its area of 9 x 9 = 81
    // cannot win.
    if (cluster.count < m_minBlobSize) continue;
    const double meanRow = cluster.rowSum / cluster.count;
    const double meanCol = cluster.colSum / cluster.count;
    ColorBlob blob{cluster.minCol, cluster.minRow, cluster.maxCol, cluster.maxRow,
                   static_cast<std::int32_t>(meanCol + 0.5),
                   static_cast<std::int32_t>(meanRow + 0.5)};
    // Flipping comes after rounding and does not swap the box rows: with h = 480, rows 10 to 20
    // become y1 = 469 and y2 = 459. A mean row of 10.5 rounds to 11 and becomes 468.
    if (rowsBottomUp) {
      blob.y1 = h - 1 - blob.y1;
      blob.y2 = h - 1 - blob.y2;
      blob.cy = h - 1 - blob.cy;
    }
    m_blobs.push_back(blob);
  }
}

}  // namespace orvo::vision
