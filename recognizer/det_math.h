#pragma once
// Elementary functions computed with basic IEEE operations only.
//
// The C library picks different code for exp, sin, cos and atan2 on different processors (for
// example fused multiply-add variants), and their last bits can differ. Keypoint positions,
// orientations and descriptors, and the pose bins of matching, depend on such values through
// floor() and comparisons, so the engine uses these instead: with no fast-math and no
// contraction (see the build flags) they give the same bits on every machine. Accuracy is a few
// units in the last place over the ranges the engine uses.

namespace orvo::recognizer {

double DetSin(double x);
double DetCos(double x);
double DetExp(double x);
double DetAtan2(double y, double x);
double DetLog2(double x);

}  // namespace orvo::recognizer
