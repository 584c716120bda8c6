#pragma once
// Finds the regions of a frame that have a given colour. The colour is compared in the chroma
// plane only (Cb and Cr of the BT.601 transform), in fixed point: a pixel matches when both
// its chroma components lie strictly within the sensitivity of the target's. Matching pixels
// are clustered with a gap tolerance of 1; clusters of at least the minimum blob size become
// blobs.
//
// Used by one camera thread at a time (the caller's lock); no lock of its own.

#include <vector>

#include "vision/color_blob.h"
#include "vision/frame_view.h"

namespace orvo::vision {

class ColorBlobFinder {
 public:
  static constexpr int kDefaultMinBlobSize = 100;

  ColorBlobFinder();

  // The target chroma from the colour's red, green and blue bytes.
  void SetColor(ColorRef color);
  // Fewest pixels of a kept blob and smallest winning box area.
  void SetMinBlobSize(int pixels);
  int GetMinBlobSize() const { return m_minBlobSize; }

  // Segments the frame (with a sensitivity above 0.01; otherwise the blob list is emptied)
  // and gives the centre of the blob with the largest box area |x1 - x2| x |y1 - y2| (the
  // earlier blob among equal areas) when that area reaches the minimum blob size; the outputs
  // are untouched otherwise. `centreY` may be null. A frame without pixels gives false and
  // changes nothing.
  bool FindLargest(const FrameView& frame, double sensitivity, int* centreX, int* centreY,
                   bool rowsBottomUp);
  // The blobs of the last search, valid until the next one.
  const std::vector<ColorBlob>& GetBlobs() const { return m_blobs; }

  double TargetCb() const { return m_cb; }
  double TargetCr() const { return m_cr; }

 private:
  void Segment(const FrameView& frame, bool rowsBottomUp);

  double m_cb = 128.0;
  double m_cr = 128.0;
  double m_cbFactor = 1.0;
  double m_crFactor = 1.0;
  double m_sensitivity = 0.0;
  int m_minBlobSize = kDefaultMinBlobSize;
  std::vector<ColorBlob> m_blobs;
};

}  // namespace orvo::vision
