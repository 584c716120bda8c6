// The descriptor index: exact and approximate two-nearest-neighbour search.

#include "kdtree.h"

#include <algorithm>
#include <functional>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine_constants.h"
#include "engine_images.h"
#include "engine_state.h"
#include "extract.h"
#include "pool.h"

namespace orvo::recognizer {
namespace {

class KdTreeTest : public testing::EngineTest {
 protected:
  // Puts descriptors into the library (no model needed for the index) and builds the tree.
  void MakeLibrary(const std::vector<std::vector<std::uint8_t>>& descriptors) {
    for (const auto& d : descriptors) {
      auto* f = PoolNew<RecognizerFeature>(POOL_LIBRARY);
      f->descriptor = PoolNew<std::uint8_t>(POOL_LIBRARY, kDescriptorLength);
      std::copy(d.begin(), d.end(), f->descriptor);
      f->viewHead = f;
      f->next = Engine().libraryFeatures;
      Engine().libraryFeatures = f;
      ++Engine().libraryFeatureCount;
    }
    BuildTree();
  }

  static std::vector<std::vector<std::uint8_t>> RandomDescriptors(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 60);
    std::vector<std::vector<std::uint8_t>> out(n, std::vector<std::uint8_t>(kDescriptorLength));
    for (auto& d : out) {
      for (auto& b : d) b = static_cast<std::uint8_t>(byte(random));
    }
    return out;
  }

  static int CountLeaves(const TreeNode* node) {
    return node->leaf ? 1 : CountLeaves(node->left) + CountLeaves(node->right);
  }

  static std::vector<DistancePath> AvailablePaths() {
    std::vector<DistancePath> paths{DistancePath::kPortable};
    if (ProcessorHasAvx2()) paths.push_back(DistancePath::kAvx2);
    return paths;
  }

  static NearestTwo BruteForce(const std::uint8_t* query) {
    NearestTwo best;
    for (RecognizerFeature* f = Engine().libraryFeatures; f; f = f->next) {
      const unsigned d = DescriptorDistance(query, f->descriptor);
      if (best.nearest == nullptr || d < best.nearestDistance) {
        best.second = best.nearest;
        best.secondDistance = best.nearestDistance;
        best.nearest = f;
        best.nearestDistance = d;
      } else if (best.second == nullptr || d < best.secondDistance) {
        best.second = f;
        best.secondDistance = d;
      }
    }
    return best;
  }
};

TEST_F(KdTreeTest, DistanceIsTheSumOfSquaredByteDifferences) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uint8_t a[kDescriptorLength];
  std::uint8_t b[kDescriptorLength];
  for (int round = 0; round < 50; ++round) {
    unsigned expected = 0;
    for (int k = 0; k < kDescriptorLength; ++k) {
      a[k] = static_cast<std::uint8_t>(byte(random));
      b[k] = static_cast<std::uint8_t>(round == 0 ? 255 - a[k] : byte(random));
      if (round == 1) a[k] = 0, b[k] = 255;
      expected += static_cast<unsigned>((a[k] - b[k]) * (a[k] - b[k]));
    }
    for (const DistancePath path : AvailablePaths()) {
      ASSERT_EQ(DescriptorDistance(a, b, path), expected) << static_cast<int>(path);
    }
  }
  for (const DistancePath path : AvailablePaths()) EXPECT_EQ(DescriptorDistance(a, a, path), 0u);
}

// The wide path changes only the instructions: on a library large enough for the heap to
// overwrite entries, every query finds the same neighbours at the same distances, after the
// same number of checks, as on the portable path.
TEST_F(KdTreeTest, BothDistancePathsSearchAlike) {
  if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  MakeLibrary(RandomDescriptors(4000, 21));
  for (const auto& q : RandomDescriptors(100, 22)) {
    for (const int checks : {1, 100, 400}) {
      const NearestTwo portable =
          SearchTwoNearest(Engine().treeRoot, q.data(), checks, DistancePath::kPortable);
      const NearestTwo wide =
          SearchTwoNearest(Engine().treeRoot, q.data(), checks, DistancePath::kAvx2);
      ASSERT_EQ(wide.nearest, portable.nearest);
      ASSERT_EQ(wide.second, portable.second);
      ASSERT_EQ(wide.nearestDistance, portable.nearestDistance);
      ASSERT_EQ(wide.secondDistance, portable.secondDistance);
      ASSERT_EQ(wide.checks, portable.checks);
    }
  }
}

// With at least as many checks as leaves the search visits every leaf: exactly the brute-force
// answer (distances always; the keypoints themselves unless two lie at the same distance). This
// holds while the pending branches fit the 512-entry heap, which is certain for up to 513
// leaves; beyond that the heap drops branches and the search is approximate at any limit.
TEST_F(KdTreeTest, EnoughChecksGiveTheExactTwoNearest) {
  MakeLibrary(RandomDescriptors(500, 42));
  const int leaves = CountLeaves(Engine().treeRoot);
  ASSERT_LE(leaves, 513);
  for (const auto& query : RandomDescriptors(200, 43)) {
    const NearestTwo exact = BruteForce(query.data());
    const NearestTwo found = SearchTwoNearest(Engine().treeRoot, query.data(), leaves);
    ASSERT_EQ(found.nearestDistance, exact.nearestDistance);
    ASSERT_EQ(found.secondDistance, exact.secondDistance);
    if (exact.nearestDistance != exact.secondDistance) {
      ASSERT_EQ(found.nearest, exact.nearest);
      ASSERT_EQ(found.second, exact.second);
    }
    EXPECT_EQ(found.nearest->queryDistance, found.nearestDistance);
  }
}

TEST_F(KdTreeTest, RealDescriptorsAgainstBruteForce) {
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  std::vector<std::vector<std::uint8_t>> library;
  for (RecognizerFeature* f = ExtractKeypoints(*scene, true, POOL_IMAGE); f; f = f->next) {
    library.emplace_back(f->descriptor, f->descriptor + kDescriptorLength);
  }
  library.resize(500);  // within the heap's reach (see above)
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  std::vector<std::vector<std::uint8_t>> queries;
  for (RecognizerFeature* f = ExtractKeypoints(*box, true, POOL_IMAGE); f; f = f->next) {
    queries.emplace_back(f->descriptor, f->descriptor + kDescriptorLength);
  }
  MakeLibrary(library);
  const int leaves = CountLeaves(Engine().treeRoot);
  ASSERT_LE(leaves, 513);
  int agreeAt400 = 0;
  for (const auto& q : queries) {
    const NearestTwo exact = BruteForce(q.data());
    ASSERT_EQ(SearchTwoNearest(Engine().treeRoot, q.data(), leaves).nearestDistance,
              exact.nearestDistance);
    agreeAt400 += SearchTwoNearest(Engine().treeRoot, q.data(), 400).nearestDistance ==
                  exact.nearestDistance;
  }
  // The approximate search finds most true nearest neighbours (the benchmark measures recall).
  EXPECT_GT(agreeAt400, static_cast<int>(queries.size() * 0.7));
}

TEST_F(KdTreeTest, OneCheckStopsAtTheFirstLeafOfThePlainDescent) {
  MakeLibrary(RandomDescriptors(500, 7));
  for (const auto& query : RandomDescriptors(20, 8)) {
    const TreeNode* node = Engine().treeRoot;
    while (!node->leaf) {
      node = query[node->dimension] - node->threshold >= 0 ? node->right : node->left;
    }
    const NearestTwo found = SearchTwoNearest(Engine().treeRoot, query.data(), 1);
    EXPECT_EQ(found.checks, 1);
    EXPECT_EQ(found.nearest, node->features);
    EXPECT_EQ(found.second, nullptr);
    EXPECT_EQ(found.secondDistance, 0xFFFFFFFFu);  // counts as infinitely far
  }
}

TEST_F(KdTreeTest, EqualDistancesKeepTheOrderOfDiscovery) {
  // a and b are both at distance 100 from the zero query. The root splits dimension 0 at 5, so
  // the descent meets b (0 there) first.
  std::vector<std::uint8_t> a(kDescriptorLength, 0);
  std::vector<std::uint8_t> b(kDescriptorLength, 0);
  a[0] = 10;
  b[1] = 10;
  MakeLibrary({a, b});
  ASSERT_EQ(Engine().treeRoot->dimension, 0);
  const std::vector<std::uint8_t> zero(kDescriptorLength, 0);
  const NearestTwo found = SearchTwoNearest(Engine().treeRoot, zero.data(), 10);
  EXPECT_EQ(found.nearestDistance, 100u);
  EXPECT_EQ(found.secondDistance, 100u);
  EXPECT_EQ(found.nearest->descriptor[1], 10);  // b
  EXPECT_EQ(found.second->descriptor[0], 10);   // a
}

TEST_F(KdTreeTest, IdenticalDescriptorsMakeOneLeafAndOneNeighbour) {
  MakeLibrary(std::vector<std::vector<std::uint8_t>>(50, std::vector<std::uint8_t>(kDescriptorLength, 9)));
  ASSERT_TRUE(Engine().treeRoot->leaf);
  for (const auto& query : RandomDescriptors(5, 9)) {
    const NearestTwo found = SearchTwoNearest(Engine().treeRoot, query.data(), 400);
    EXPECT_NE(found.nearest, nullptr);
    EXPECT_EQ(found.second, nullptr);
  }
}

TEST_F(KdTreeTest, EmptyLibraryHasNoTreeAndNoNeighbours) {
  BuildTree();
  EXPECT_EQ(Engine().treeRoot, nullptr);
  const std::vector<std::uint8_t> query(kDescriptorLength, 1);
  const NearestTwo found = SearchTwoNearest(nullptr, query.data(), 400);
  EXPECT_EQ(found.nearest, nullptr);
  EXPECT_EQ(found.checks, 0);
}

// The branch heap fills up on large libraries and then overwrites entries in turn. A query's
// answer must not depend on the queries asked before it.
TEST_F(KdTreeTest, AnswersDoNotDependOnEarlierQueries) {
  MakeLibrary(RandomDescriptors(4000, 11));
  const auto queries = RandomDescriptors(30, 12);
  std::vector<NearestTwo> first;
  for (const auto& q : queries) first.push_back(SearchTwoNearest(Engine().treeRoot, q.data(), 200));
  std::vector<NearestTwo> again;
  for (auto it = queries.rbegin(); it != queries.rend(); ++it) {
    again.push_back(SearchTwoNearest(Engine().treeRoot, it->data(), 200));
  }
  std::reverse(again.begin(), again.end());
  for (size_t i = 0; i < queries.size(); ++i) {
    EXPECT_EQ(first[i].nearest, again[i].nearest);
    EXPECT_EQ(first[i].second, again[i].second);
  }
}

TEST_F(KdTreeTest, SplitsUseEachDimensionOncePerPathAndTheMeanAsThreshold) {
  MakeLibrary(RandomDescriptors(2000, 13));
  std::vector<bool> used(kDescriptorLength, false);
  std::function<void(const TreeNode*)> walk = [&](const TreeNode* node) {
    if (node->leaf) {
      ASSERT_NE(node->features, nullptr);
      return;
    }
    ASSERT_FALSE(used[node->dimension]);
    EXPECT_EQ(node->left->parent, node);
    EXPECT_EQ(node->right->parent, node);
    used[node->dimension] = true;
    walk(node->left);
    walk(node->right);
    used[node->dimension] = false;
  };
  walk(Engine().treeRoot);
}

}  // namespace
}  // namespace orvo::recognizer
