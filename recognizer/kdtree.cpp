/*
 * Finds the two nearest library descriptors of a query by an approximate k-d tree search.
 * BuildTree splits the library keypoints recursively into nodes, then flattens them into compact
 * arrays, and the search reads only those. The arrays hold copies of descriptors, so a changed
 * library needs a new BuildTree before the next search. A search walks down to one leaf, keeps the
 * branches it passed by in a bounded heap, and resumes from the most promising one until enough
 * leaves are checked. The AVX2 and portable paths differ only in how they compute the same
 * distances.
 */
#include "kdtree.h"

#include <cstddef>
#include <cstring>

#include "engine_constants.h"
#include "engine_state.h"
#include "pool.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvo::recognizer {
namespace {

constexpr int kSplitSample = 100;
constexpr int kHeapCapacity = 512;
// Overwriting is confined to slots 257 to 512, which have no children in a full heap of 512.
constexpr int kOverwriteSpan = 256;

// ---- build ----

struct FeatureChain {
  // Links through buildLink, so a keypoint can be in only one chain at a time and loses its old
  // successor when appended.
  RecognizerFeature* head = nullptr;
  RecognizerFeature* tail = nullptr;
  void Append(RecognizerFeature* f) {
    f->buildLink = nullptr;
    if (tail) tail->buildLink = f; else head = f;
    tail = f;
  }
};

// Chooses the split of a node over its first keypoints; false when nothing separates them.
bool ChooseSplit(const RecognizerFeature* list, const bool used[kDescriptorLength], int* dimension,
                 int* threshold) {
  // The list must not be empty, since the sums are divided by count. Only the first 100 keypoints
  // are sampled, so the list order influences the tree.
  long long sums[kDescriptorLength] = {};
  int count = 0;
  for (const RecognizerFeature* f = list; f && count < kSplitSample; f = f->buildLink, ++count) {
    for (int d = 0; d < kDescriptorLength; ++d) sums[d] += f->descriptor[d];
  }
  int means[kDescriptorLength];
  for (int d = 0; d < kDescriptorLength; ++d) means[d] = static_cast<int>(sums[d] / count);
  long long spread[kDescriptorLength] = {};
  count = 0;
  for (const RecognizerFeature* f = list; f && count < kSplitSample; f = f->buildLink, ++count) {
    for (int d = 0; d < kDescriptorLength; ++d) {
      const long long diff = f->descriptor[d] - means[d];
      spread[d] += diff * diff;
    }
  }
  int best = -1;
  for (int d = 0; d < kDescriptorLength; ++d) {
    if (used[d]) continue;
    // A positive spread means the sampled values differ, so at least one is at or below the
    // truncated mean and one above it. Both children therefore get keypoints: values 3 and 4 have
    // mean 3, and 3 goes left, 4 right. On a tie the lower dimension wins.
    if (spread[d] > 0 && (best < 0 || spread[d] > spread[best])) best = d;
  }
  if (best < 0) return false;
  *dimension = best;
  *threshold = means[best];
  return true;
}

// Needs a non-empty list. A leaf usually holds one keypoint, but keeps the whole chain when
// ChooseSplit finds no unused dimension that separates its sample.
TreeNode* BuildNode(RecognizerFeature* list, TreeNode* parent, bool used[kDescriptorLength]) {
  auto* node = PoolNew<TreeNode>(POOL_TREE);
  node->parent = parent;
  node->features = list;
  if (list->buildLink == nullptr || !ChooseSplit(list, used, &node->dimension, &node->threshold)) {
    node->leaf = true;
    return node;
  }
  FeatureChain left;
  FeatureChain right;
  for (RecognizerFeature* f = list; f != nullptr;) {
    // Saved first, because Append clears the link.
    RecognizerFeature* next = f->buildLink;
    (f->descriptor[node->dimension] <= node->threshold ? left : right).Append(f);
    f = next;
  }
  node->features = nullptr;
  // Marked only while the subtrees are built, so each dimension occurs at most once on a path but
  // stays free for other branches. The search relies on this when it adds up squared differences
  // along a path.
  used[node->dimension] = true;
  node->left = BuildNode(left.head, node, used);
  node->right = BuildNode(right.head, node, used);
  used[node->dimension] = false;
  return node;
}

// ---- compact copy ----

int CountNodes(const TreeNode* node, int* leaves) {
  // Returns all nodes below and including this one, and adds the leaves to *leaves; the two
  // numbers size the arrays of the index.
  if (node->leaf) {
    ++*leaves;
    return 1;
  }
  return 1 + CountNodes(node->left, leaves) + CountNodes(node->right, leaves);
}

}  // namespace

// An inner node's left child is the next slot, its right child at `right`; a leaf has
// right = -1 - (its number among the leaves).
struct SearchNode {
  std::int32_t right;
  std::int16_t dimension;
  std::int16_t threshold;
};

struct SearchIndex {
  SearchNode* nodes;
  std::uint8_t* descriptors;  // leaf i's first keypoint at i * kDescriptorLength
  RecognizerFeature** features;
};

namespace {

// Numbers the nodes in preorder, which puts each left child right behind its parent. Every tree
// node also receives the index and its slot, and Search starts from the root's.
void Flatten(TreeNode* node, SearchIndex& index, int* slot, int* leaf) {
  node->index = &index;
  node->slot = (*slot)++;
  SearchNode& flat = index.nodes[node->slot];
  if (node->leaf) {
    // Leaf 0 becomes -1 and leaf 5 becomes -6, so the sign alone distinguishes leaves from inner
    // nodes.
    flat.right = -1 - *leaf;
    index.features[*leaf] = node->features;
    std::memcpy(index.descriptors + static_cast<std::size_t>(*leaf) * kDescriptorLength,
                node->features->descriptor, kDescriptorLength);
    ++*leaf;
    return;
  }
  flat.dimension = static_cast<std::int16_t>(node->dimension);
  flat.threshold = static_cast<std::int16_t>(node->threshold);  // a mean of bytes: 0 to 255
  Flatten(node->left, index, slot, leaf);
  // Known only now: the left subtree has used up its slots and the right child takes the next. A
  // root in slot 0 with three nodes on its left gets right = 4.
  flat.right = *slot;
  Flatten(node->right, index, slot, leaf);
}

void MakeSearchIndex(TreeNode* root) {
  int leaves = 0;
  const int nodes = CountNodes(root, &leaves);
  auto* index = PoolNew<SearchIndex>(POOL_TREE);
  index->nodes = PoolNew<SearchNode>(POOL_TREE, nodes);
  index->descriptors = static_cast<std::uint8_t*>(
      PoolAlloc(POOL_TREE, static_cast<std::size_t>(leaves) * kDescriptorLength));
  index->features = PoolNew<RecognizerFeature*>(POOL_TREE, leaves);
  int slot = 0;
  int leaf = 0;
  Flatten(root, *index, &slot, &leaf);
}

// ---- search ----

struct HeapEntry {
  int slot;
  // Sum of the squared differences to the thresholds at which the path to this branch left the
  // query's side; no keypoint in the branch can be nearer than that.
  unsigned priority;
};

// Min-heap on priority, 1-based, capped at kHeapCapacity entries.
class BranchHeap {
 public:
  bool Empty() const { return size_ == 0; }

  void Push(int node, unsigned priority) {
    std::ptrdiff_t slot;
    if (size_ == kHeapCapacity) {
      // A full heap drops an entry from its childless half, whatever its priority, so the best
      // branch at the root survives. Successive overwrites hit 512, 511, down to 257, then 512
      // again. With no children below, moving the new entry upward is enough to restore the order.
      slot = kHeapCapacity - (overwrites_ % kOverwriteSpan);
      ++overwrites_;
    } else {
      slot = ++size_;
    }
    while (slot > 1 && entries_[slot / 2].priority > priority) {
      entries_[slot] = entries_[slot / 2];
      slot /= 2;
    }
    entries_[slot] = {node, priority};
  }

  // The heap must not be empty. The last entry is taken out and sinks from the root, with smaller
  // children moving up until neither is less than it.
  HeapEntry Pop() {
    const HeapEntry top = entries_[1];
    const HeapEntry last = entries_[size_];
    // The vacated slot becomes a sentinel that no entry is less than, so that the choice of the
    // smaller child needs no bounds test (and compiles without a branch).
    entries_[size_--].priority = kNoPriority;
    std::ptrdiff_t slot = 1;
    for (;;) {
      std::ptrdiff_t child = 2 * slot;
      if (child > size_) break;
      child += entries_[child + 1].priority < entries_[child].priority ? 1 : 0;
      if (!(entries_[child].priority < last.priority)) break;
      entries_[slot] = entries_[child];
      slot = child;
    }
    // When the only entry was popped there is nothing to put back.
    if (size_ > 0) entries_[slot] = last;
    return top;
  }

 private:
  static constexpr unsigned kNoPriority = 0xFFFFFFFFu;  // above any bound + diff^2
  HeapEntry entries_[kHeapCapacity + 2];
  // Wider than the entries' fields, so that the compiler knows their stores leave these alone
  // and keeps them in registers.
  std::ptrdiff_t size_ = 0;
  std::size_t overwrites_ = 0;
};

// Null pointers mark free places, so the initial distances do not matter. Ties keep the earlier
// keypoint. Distances 50, 30, 40 end with nearest 30 and second 40.
void Offer(NearestTwo& out, RecognizerFeature* f, unsigned distance) {
  if (out.nearest == nullptr || distance < out.nearestDistance) {
    out.second = out.nearest;
    out.secondDistance = out.nearestDistance;
    out.nearest = f;
    out.nearestDistance = distance;
  } else if (out.second == nullptr || distance < out.secondDistance) {
    out.second = f;
    out.secondDistance = distance;
  }
}

// Sixteen bytes at a time with SSE2 (every x86-64 processor), else byte by byte.
inline unsigned PortableDistance(const std::uint8_t* a, const std::uint8_t* b) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_setzero_si128();
  for (int i = 0; i < kDescriptorLength; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    // Differences lie in -255 to 255 and fit 16 bits; madd squares them and adds pairs into 32-bit
    // lanes. The largest total, 128 * 255^2 = 8323200, cannot overflow.
    acc = _mm_add_epi32(acc, _mm_madd_epi16(lo, lo));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(hi, hi));
  }
  // Adds the upper two lanes to the lower two, then neighbours to each other, leaving the total in
  // the lowest lane.
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<unsigned>(_mm_cvtsi128_si32(acc));
#else
  unsigned sum = 0;
  for (int i = 0; i < kDescriptorLength; ++i) {
    const int d = a[i] - b[i];
    sum += static_cast<unsigned>(d * d);
  }
  return sum;
#endif
}

using DistanceFunction = unsigned (*)(const std::uint8_t*, const std::uint8_t*);

// One descent: from `slot` down to a leaf, pushing the far side of every inner node, then the
// leaf's check. Inlined into each search below, so that the heap lives in registers and the
// distance function can be inlined too.
template <DistanceFunction Distance>
[[gnu::always_inline]] inline void Descend(const SearchIndex& index, int slot, unsigned bound,
                                           const std::uint8_t* query, BranchHeap& heap,
                                           NearestTwo& out) {
  const SearchNode* nodes = index.nodes;
  while (nodes[slot].right >= 0) {
    const SearchNode node = nodes[slot];
    // A query equal to the threshold goes right, while keypoints equal to it were placed left. The
    // left side is then pushed at no added cost.
    const int diff = query[node.dimension] - node.threshold;
    const int near = diff >= 0 ? node.right : slot + 1;
    const int far = diff >= 0 ? slot + 1 : node.right;
    // Each path tests a dimension once, so the squares add up like parts of one squared distance.
    // Query 130 against threshold 100 adds 900 to the far side's bound.
    heap.Push(far, bound + static_cast<unsigned>(diff * diff));
    slot = near;
  }
  ++out.checks;
  const int leaf = -1 - nodes[slot].right;
  RecognizerFeature* f = index.features[leaf];
  // Written into the library keypoint itself, so searches over the same tree must not run at the
  // same time.
  f->queryDistance =
      Distance(query, index.descriptors + static_cast<std::size_t>(leaf) * kDescriptorLength);
  Offer(out, f, f->queryDistance);
}

template <DistanceFunction Distance>
[[gnu::always_inline]] inline NearestTwo Search(const TreeNode* root, const std::uint8_t* query,
                                                int maxChecks) {
  NearestTwo out;
  if (root == nullptr) return out;
  BranchHeap heap;  // a fresh heap and overwrite counter: one query's answer never depends on
                    // the queries before it
  const SearchIndex& index = *root->index;
  Descend<Distance>(index, root->slot, 0, query, heap, out);
  // The first descent is made regardless, so even maxChecks = 0 compares one leaf. Only the check
  // count or an empty heap ends the loop; the bounds decide the order alone.
  while (!heap.Empty() && out.checks < maxChecks) {
    const HeapEntry e = heap.Pop();
    Descend<Distance>(index, e.slot, e.priority, query, heap, out);
  }
  return out;
}

#if defined(__x86_64__)
// The same sums sixteen bytes at a time, for processors with AVX2.
[[gnu::target("avx2")]] inline unsigned DistanceAvx2(const std::uint8_t* a,
                                                     const std::uint8_t* b) {
  __m256i acc = _mm256_setzero_si256();
  for (int i = 0; i < kDescriptorLength; i += 16) {
    const __m256i va =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
    const __m256i vb =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    const __m256i d = _mm256_sub_epi16(va, vb);
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(d, d));
  }
  // Folds the upper 128 bits onto the lower, then proceeds as in PortableDistance.
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<unsigned>(_mm_cvtsi128_si32(sum));
}

// Needs the AVX2 target itself, because the compiler can inline DistanceAvx2 only into a function
// built for the same instructions.
[[gnu::target("avx2")]] NearestTwo SearchAvx2(const TreeNode* root, const std::uint8_t* query,
                                              int maxChecks) {
  return Search<DistanceAvx2>(root, query, maxChecks);
}
#endif

NearestTwo SearchPortable(const TreeNode* root, const std::uint8_t* query, int maxChecks) {
  return Search<PortableDistance>(root, query, maxChecks);
}

}  // namespace

void BuildTree() {
  EngineState& engine = Engine();
  // Cleared before the pool is freed, so no root to released nodes remains, also when the library
  // is empty and the function returns early.
  engine.treeRoot = nullptr;
  PoolFree(POOL_TREE);
  // Chain the library through the build links in reverse order.
  RecognizerFeature* chain = nullptr;
  for (RecognizerFeature* f = engine.libraryFeatures; f != nullptr; f = f->next) {
    f->buildLink = chain;
    chain = f;
  }
  if (chain == nullptr) return;
  bool used[kDescriptorLength] = {};
  engine.treeRoot = BuildNode(chain, nullptr, used);
  MakeSearchIndex(engine.treeRoot);
}

DistancePath WidestDistancePath() {
  return ProcessorHasAvx2() ? DistancePath::kAvx2 : DistancePath::kPortable;
}

// Pass kAvx2 only on a processor that has it, as the choice is not checked here. Builds for other
// architectures use the portable sum for either path.
unsigned DescriptorDistance(const std::uint8_t* a, const std::uint8_t* b, DistancePath path) {
#if defined(__x86_64__)
  if (path == DistancePath::kAvx2) return DistanceAvx2(a, b);
#endif
  return PortableDistance(a, b);
}

NearestTwo SearchTwoNearest(const TreeNode* root, const std::uint8_t* query, int maxChecks,
                            DistancePath path) {
#if defined(__x86_64__)
  if (path == DistancePath::kAvx2) return SearchAvx2(root, query, maxChecks);
#endif
  return SearchPortable(root, query, maxChecks);
}

}  // namespace orvo::recognizer
