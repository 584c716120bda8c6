#pragma once
// Nearest-neighbour lookup, pose votes and vote clusters of matching (see matching.h).

#include <vector>

#include "orvolib.h"

namespace orvo::recognizer {

inline constexpr int kHoughBuckets = 10001;
inline constexpr double kMaxNearestDistance = 0.4 * 262144.0;  // 0.4 * 512^2

// Looks up and stores the two nearest library keypoints of every image keypoint.
void FindNeighbours(RecognizerFeature* imageFeatures, int maxChecks);

// The vote test: the nearest library keypoint is close, and either both neighbours are views of
// one model point or d1 < ratioSquared * d2 (a missing second neighbour is infinitely far).
bool PassesNeighbourTest(const RecognizerFeature& feature, double ratioSquared);

// The votes of one image keypoint for one library keypoint, pushed on their buckets.
void VoteFor(RecognizerFeature* imageFeature, RecognizerFeature* libraryFeature, int imageRows,
             RecognizerPair** table);

// Every image keypoint that passes the vote test votes for its nearest neighbour and the members
// of that neighbour's view list that belong to models which have not voted yet.
void CastVotes(RecognizerFeature* imageFeatures, int imageRows, RecognizerPair** table);

struct VoteCluster {
  RecognizerPair* votes;  // linked through next, in bucket order
  int count;
};

// Splits every bucket into clusters of equal key, removes view lists that occur more than once in
// a cluster, and keeps clusters of at least `minimum` votes, in bucket order. Returns false when
// the 2000th cluster is collected (the image matches nothing).
bool CollectClusters(RecognizerPair** table, int minimum, std::vector<VoteCluster>* clusters);

// Largest first; Shell sort with halving gaps (equal counts keep no particular order).
void SortClusters(std::vector<VoteCluster>& clusters);

}  // namespace orvo::recognizer
