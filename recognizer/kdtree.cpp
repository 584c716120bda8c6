#include "kdtree.h"

#include "engine_constants.h"
#include "engine_state.h"
#include "pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::recognizer {
namespace {

constexpr int kSplitSample = 100;
constexpr int kHeapCapacity = 512;
constexpr int kOverwriteSpan = 256;

// ---- build ----

struct FeatureChain {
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
    if (spread[d] > 0 && (best < 0 || spread[d] > spread[best])) best = d;
  }
  if (best < 0) return false;
  *dimension = best;
  *threshold = means[best];
  return true;
}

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
    RecognizerFeature* next = f->buildLink;
    (f->descriptor[node->dimension] <= node->threshold ? left : right).Append(f);
    f = next;
  }
  node->features = nullptr;
  used[node->dimension] = true;
  node->left = BuildNode(left.head, node, used);
  node->right = BuildNode(right.head, node, used);
  used[node->dimension] = false;
  return node;
}

// ---- search ----

struct HeapEntry {
  const TreeNode* node;
  unsigned priority;
};

// Min-heap on priority, 1-based, capped at kHeapCapacity entries.
class BranchHeap {
 public:
  bool Empty() const { return size_ == 0; }

  void Push(const TreeNode* node, unsigned priority) {
    int slot;
    if (size_ == kHeapCapacity) {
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

  HeapEntry Pop() {
    const HeapEntry top = entries_[1];
    const HeapEntry last = entries_[size_--];
    int slot = 1;
    for (;;) {
      int child = 2 * slot;
      if (child > size_) break;
      if (child + 1 <= size_ && entries_[child + 1].priority < entries_[child].priority) ++child;
      if (!(entries_[child].priority < last.priority)) break;
      entries_[slot] = entries_[child];
      slot = child;
    }
    if (size_ > 0) entries_[slot] = last;
    return top;
  }

 private:
  HeapEntry entries_[kHeapCapacity + 1];
  int size_ = 0;
  unsigned overwrites_ = 0;
};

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

void Descend(const TreeNode* node, unsigned bound, const std::uint8_t* query, BranchHeap& heap,
             NearestTwo& out) {
  while (!node->leaf) {
    const int diff = query[node->dimension] - node->threshold;
    const TreeNode* near = diff >= 0 ? node->right : node->left;
    const TreeNode* far = diff >= 0 ? node->left : node->right;
    heap.Push(far, bound + static_cast<unsigned>(diff * diff));
    node = near;
  }
  ++out.checks;
  RecognizerFeature* f = node->features;
  f->queryDistance = DescriptorDistance(query, f->descriptor);
  Offer(out, f, f->queryDistance);
}

}  // namespace

unsigned DescriptorDistance(const std::uint8_t* a, const std::uint8_t* b) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_setzero_si128();
  for (int i = 0; i < kDescriptorLength; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(lo, lo));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(hi, hi));
  }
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

void BuildTree() {
  EngineState& engine = Engine();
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
}

NearestTwo SearchTwoNearest(const TreeNode* root, const std::uint8_t* query, int maxChecks) {
  NearestTwo out;
  if (root == nullptr) return out;
  BranchHeap heap;  // a fresh heap and overwrite counter: one query's answer never depends on
                    // the queries before it
  Descend(root, 0, query, heap, out);
  while (!heap.Empty() && out.checks < maxChecks) {
    const HeapEntry e = heap.Pop();
    Descend(e.node, e.priority, query, heap, out);
  }
  return out;
}

}  // namespace orvo::recognizer
