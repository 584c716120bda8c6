#pragma once
// Finding library models in an image: nearest-neighbour votes into a Hough table of poses,
// verification of the large vote clusters by a least-squares similarity fit, and a probability
// test.
//
// 1. Every image keypoint looks up its two nearest library keypoints (kdtree.h). It votes when
//    the nearest is close (d1 <= 0.4 * 512^2) and either both neighbours are views of the same
//    model point or d1 < 0.81 d2; it votes for the nearest neighbour and for the members of its
//    view list that belong to other models.
// 2. A vote is the similarity pose the pair implies (rotation, log2 scale, model centre x, y in
//    the image with y upward), entered into the two nearest bins of each dimension (rotation 30
//    degrees wide, log2 scale 1.1, location 0.3 * model size * 2^(1.1 * scale bin)), hashed into
//    10001 buckets.
// 3. Votes of one bin (one key) form a cluster. A view list voting twice in a cluster is dropped
//    from it. Clusters of at least the minimum size are examined largest first (at most 500;
//    2000 of them means the image is hopeless: no match).
// 4. A cluster is verified in up to four passes: fit the pose (m0, m1, tx, ty) by least squares,
//    drop pairs inconsistent with it (orientation off by more than 15 degrees, scale off by more
//    than 2x, position off by more than tolerance * model size * scale + 1), and add image
//    keypoints inside the projected model that match a keypoint of this model and fit the pose.
// 5. The cluster is accepted when it is unlikely to arise by chance: a binomial tail over the
//    keypoints the projected model covers, with the chance of a random keypoint agreeing.
//
// Recognition and training differ in their parameters and in how clusters are chosen.

#include "orvolib.h"

namespace orvo::recognizer {

enum class MatchMode { Recognition, Training };

struct MatchParams {
  double locationTolerance;  // fraction of the model's size
  int minimum;               // votes and pairs
  bool training;
};

MatchParams ParamsFor(MatchMode mode);

// Matches the keypoints of an image of `imageRows` rows against the library. Votes, pairs and
// matches go to POOL_IMAGE; each image keypoint keeps its nearest neighbours. The result is
// ordered by cluster size, largest first. Throws std::bad_alloc when a pool cannot grow.
RecognizerMatch* MatchImage(RecognizerFeature* imageFeatures, int imageRows, MatchMode mode);

}  // namespace orvo::recognizer
