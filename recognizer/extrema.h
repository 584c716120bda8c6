#pragma once
// Finding and placing keypoints: extrema of the difference-of-blur images.
//
// A pixel of level i with value v, |v| above the peak threshold, is a keypoint when no value
// around it lies beyond it (for v > 0 none above v, for v <= 0 none below v; equal values pass)
// in any of:
//   - the 3 x 3 block around it in its own level's D;
//   - the 3 x 3 block around ((3 row + 1)/2, (3 col + 1)/2) in the finer level's D;
//   - the 3 x 3 block around (2 row / 3, 2 col / 3) in the coarser level's D;
//   - the ring: 40 samples (u, v), starting at (3, 0) and each turned 9 degrees (0.157079635 rad)
//     further, read at row trunc(row + v + 0.5 + 0.5) and column trunc(col + u + 0.5 + 0.5);
//     each must be at most ringFactor * v (v > 0) or at least ringFactor * v (v <= 0); samples
//     outside the image pass. The ring rejects ridges and edges, whose values stay close to v
//     along one direction.
//
// Position: a parabola through the three D values along each axis gives the offset
//   0.5 (prev - next) / (prev + next - 2 centre),
// 0 when the neighbourhood is flat (0/0). Then scale = 1.5^i * 1.414 and
// row = (row + dr + 0.5) * scale * 0.7072135785007072 (likewise col), halved with the scale when
// the input was doubled.

#include "pyramid.h"

namespace orvo::recognizer {

bool IsKeypoint(const Pyramid& pyramid, int level, int row, int col, double peakThreshold,
                double ringFactor);

// The keypoints among columns first .. last of `row` of level's D, in increasing column order,
// written to `out` (room for last - first + 1); returns their count. Needs
// 1 <= first <= last <= C - 2 and 1 <= row <= R - 2. On SSE2 a vector pass first keeps the
// columns that pass the peak threshold and their own 3 x 3 block.
int RowKeypoints(const Pyramid& pyramid, int level, int row, int first, int last,
                 double peakThreshold, double ringFactor, int* out);

// Offset of the vertex of the parabola through (-1, prev), (0, centre), (1, next).
double ParabolaOffset(int prev, int centre, int next);

struct KeypointPlace {
  double row;
  double col;
  double scale;
};

KeypointPlace PlaceKeypoint(const Pyramid& pyramid, int level, int row, int col, bool doubled);

}  // namespace orvo::recognizer
