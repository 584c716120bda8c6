#pragma once
// Verification of a vote cluster (see matching.h, steps 4 to 6).

#include "matching.h"
#include "orvolib.h"

namespace orvo::recognizer {

// A similarity pose: model (row, col) -> image (m0 row - m1 col + tx, m1 row + m0 col + ty).
struct Pose {
  double m0 = 1.0;
  double m1 = 0.0;
  double tx = 0.0;
  double ty = 0.0;
  double Scale() const;
  double Angle() const;
  void Map(double row, double col, double* outRow, double* outCol) const;
};

// Least-squares pose over the first 100 pairs (normal equations, Gaussian elimination with
// partial pivoting). False when the equations are singular (fewer than two distinct model
// points), so no pose exists.
bool FitPose(const RecognizerPair* pairs, Pose* pose);

// Whether a pair agrees with the pose: orientation within 15 degrees, scale ratio within
// [0.5, 2], position within modelSize * pose scale * tolerance + 1.
bool PairFitsPose(const RecognizerFeature& image, const RecognizerFeature& model, const Pose& pose,
                  double modelSize, double tolerance);

// Chance that n of the N keypoints over the model agree with the pose by accident: the binomial
// tail from n, stopped once a term adds less than 1 % of the sum; 1e-10 when n > 15.
double FalseMatchProbability(int n, int N, double p);

// The acceptance test of a verified cluster of n pairs covering `expected` image keypoints: in
// training at least 15 pairs; then the chance of a false match, from the share of the library
// the model holds and the view lists of the pairs, must leave a probability above 0.95.
bool PassesProbabilityTest(const RecognizerPair* pairs, int n, double expected,
                           const RecognizerModel& model, const MatchParams& params);

// Verifies the cluster whose votes are `pairs` against all keypoints of the image; the new match
// (not linked to any list) or null when the cluster is rejected. Pairs may be removed from and
// added to the list; added pairs live in POOL_IMAGE.
RecognizerMatch* VerifyCluster(RecognizerPair* pairs, const MatchParams& params,
                               RecognizerFeature* imageFeatures);

}  // namespace orvo::recognizer
