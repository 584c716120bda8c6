#pragma once
// The descriptor index: a k-d tree over the library keypoints' descriptors with an approximate
// best-bin-first search for the two nearest neighbours.
//
// Build: a node holding one keypoint, or keypoints that no unused dimension separates, is a leaf.
// Otherwise the split dimension is the first one with the largest sum of squared differences
// from its integer mean over the node's first 100 keypoints (dimensions used by an ancestor count
// 0); keypoints at or below the mean go left, the others right. Nodes live in POOL_TREE.
//
// Search: descend from the root, at each node into the side of the query (diff = query[dim] -
// threshold; right when diff >= 0), pushing the other side on a min-heap with priority
// bound + diff^2; at a leaf compare the query with the leaf's first keypoint; then pop the
// closest pending branch and descend again, until the heap is empty or `maxChecks` leaves were
// checked. The heap holds at most 512 entries; when full, a new entry overwrites one of entries
// 512 down to 257 in turn. With maxChecks at least the number of leaves the search is exact.
//
// Distances are sums of squared byte differences (unsigned, at most 128 * 255^2).
//
// The search walks a compact copy of the tree made by BuildTree (SearchIndex, in POOL_TREE):
// nodes of 8 bytes in depth-first order, so that a node's left child follows it, and the
// descriptors of the leaves' first keypoints side by side in leaf order. Same nodes, same order
// of visits and comparisons as the linked tree, in a few cache lines instead of scattered records.

#include <cstdint>

#include "orvolib.h"

namespace orvo::recognizer {

struct SearchIndex;

struct TreeNode {
  bool leaf;
  RecognizerFeature* features;  // leaf: its keypoints, linked through buildLink
  TreeNode* parent;
  int dimension;
  int threshold;
  TreeNode* left;
  TreeNode* right;
  const SearchIndex* index;  // the compact copy this node is part of, at `slot`
  int slot;
};

// The instructions distances are added up with: SSE2 (or plain C++ off x86-64), or AVX2 where the
// processor has it. Both give the same sums; the default is the widest the processor offers.
enum class DistancePath { kPortable, kAvx2 };
DistancePath WidestDistancePath();

unsigned DescriptorDistance(const std::uint8_t* a, const std::uint8_t* b,
                            DistancePath path = WidestDistancePath());

// Rebuilds the tree over the engine's library keypoints (frees POOL_TREE first). The tree points
// into the library; it lives until the next rebuild or until the library is reset.
void BuildTree();

struct NearestTwo {
  RecognizerFeature* nearest = nullptr;
  RecognizerFeature* second = nullptr;
  unsigned nearestDistance = 0xFFFFFFFFu;  // all ones: no such neighbour (infinitely far)
  unsigned secondDistance = 0xFFFFFFFFu;
  int checks = 0;
};

// Two nearest library keypoints of `query` (128 bytes) found within `maxChecks` leaf checks.
// Each keypoint compared stores its distance in queryDistance. Empty result on an empty tree.
NearestTwo SearchTwoNearest(const TreeNode* root, const std::uint8_t* query, int maxChecks,
                            DistancePath path = WidestDistancePath());

}  // namespace orvo::recognizer
