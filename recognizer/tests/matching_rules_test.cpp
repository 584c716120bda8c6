// The rules of matching one at a time: the vote test, clusters, pose fit, pair consistency and
// the probability test.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine_constants.h"
#include "engine_images.h"
#include "engine_state.h"
#include "hough_votes.h"
#include "matching.h"
#include "pool.h"
#include "verify.h"

namespace orvo::recognizer {
namespace {

// Checks the matching steps separately, on keypoints and pairs built by hand with numbers placed
// close to either side of a limit. Feature and Pair allocate from the image pool, so the tests
// free nothing themselves. The order of the tests follows a match: a keypoint passes the neighbour
// test, its votes enter a bucket table, buckets become clusters, and a cluster's pairs yield a
// pose that is then checked for consistency and for chance. The steps share the pair list linked
// through next, and the last test also sets the engine's library count.
class MatchingRulesTest : public testing::EngineTest {
 protected:
  static RecognizerFeature* Feature(float row = 0, float col = 0, float scale = 1,
                                    float orientation = 0) {
    auto* f = PoolNew<RecognizerFeature>(POOL_IMAGE);
    f->row = row;
    f->col = col;
    f->scale = scale;
    f->orientation = orientation;
    // A keypoint that heads its own view list counts as a separate model point; tests that need
    // two views of one point overwrite this.
    f->viewHead = f;
    return f;
  }

  // Puts the new pair in front of next and returns it as the new head, so a loop that passes its
  // own result back builds the list in reverse order.
  static RecognizerPair* Pair(RecognizerFeature* image, RecognizerFeature* model, int key,
                              RecognizerPair* next = nullptr) {
    auto* p = PoolNew<RecognizerPair>(POOL_IMAGE);
    p->imageFeature = image;
    p->modelFeature = model;
    p->key = key;
    p->next = next;
    return p;
  }
};

TEST_F(MatchingRulesTest, NeighbourTest) {
  RecognizerFeature* first = Feature();
  RecognizerFeature* second = Feature();
  // Shares its view head with first, which makes the two neighbours views of one model point.
  // Equal distances of 1000 then still give a vote, although the ratio test alone would refuse
  // them.
  RecognizerFeature* sameView = Feature();
  sameView->viewHead = first;
  struct Case {
    const char* what;
    unsigned d1;
    RecognizerFeature* secondNearest;
    unsigned d2;
    double ratioSquared;
    bool votes;
  };
  // Distances are squared, hence the squared ratio. The nearest must be below ratioSquared times
  // the second: 0.81 * 1234 = 999.54 refuses 1000, while 0.81 * 1235 = 1000.35 lets it pass.
  // Likewise 900 is below 0.9025 * 1000 = 902.5 but not below 810. The absolute limit holds as
  // well, so 200000 fails even against four thousand million.
  const Case cases[] = {
      {"close, no second neighbour", 104857, nullptr, ~0u, 0.81, true},
      {"just too far (0.4 * 512^2 = 104857.6)", 104858, nullptr, ~0u, 0.81, false},
      {"too far however clear the ratio", 200000, second, 4000000000u, 0.81, false},
      {"ratio just above 0.81", 1000, second, 1234, 0.81, false},
      {"ratio just below 0.81", 1000, second, 1235, 0.81, true},
      {"ambiguous but the same model point", 1000, sameView, 1000, 0.81, true},
      {"projection's looser ratio 0.95^2", 900, second, 1000, 0.9025, true},
      {"the same with the strict ratio", 900, second, 1000, 0.81, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecognizerFeature* k = Feature();
    k->nearest = first;
    k->nearestDistance = c.d1;
    k->secondNearest = c.secondNearest;
    k->secondDistance = c.d2;
    EXPECT_EQ(PassesNeighbourTest(*k, c.ratioSquared), c.votes);
  }
  RecognizerFeature* lonely = Feature();
  EXPECT_FALSE(PassesNeighbourTest(*lonely, 0.81));  // no library at all
}

TEST_F(MatchingRulesTest, VotesCoverTheNeighbouringBins) {
  RecognizerModel model{};
  model.rows = 100;
  model.cols = 100;
  RecognizerFeature* m = Feature(50, 50, 2, 0.0f);
  m->model = &model;
  RecognizerPair* table[kHoughBuckets] = {};
  // Rotation 0.5 rad lies in the middle of bin 0 (width pi/6 = 0.5236, overlap 0.0785): one bin.
  // log2 scale 0 sits on a bin edge: two bins. Location well inside its bins: one each.
  RecognizerFeature* k = Feature(200, 300, 2, 0.5f);
  VoteFor(k, m, 400, table);
  int votes = 0;
  for (RecognizerPair* bucket : table) {
    for (RecognizerPair* v = bucket; v; v = v->next) {
      ++votes;
      EXPECT_EQ(v->imageFeature, k);
      EXPECT_EQ(v->flag, 0);
      EXPECT_NEAR(v->rotation, 0.5, 1e-6);
      EXPECT_NEAR(v->logScale, 0.0, 1e-9);
    }
  }
  // Two is the least because of the two scale bins; sixteen is two bins in each of the four
  // dimensions: rotation, scale, row and column.
  EXPECT_GE(votes, 2);
  EXPECT_LE(votes, 16);
}

TEST_F(MatchingRulesTest, AViewListVotingTwiceInAClusterLeavesIt) {
  RecognizerModel model{};
  RecognizerFeature* head = Feature();
  RecognizerFeature* view = Feature();
  view->viewHead = head;
  RecognizerPair* list = nullptr;
  // These three model keypoints head their own view lists, so their votes do not conflict and must
  // survive.
  for (int i = 0; i < 3; ++i) {
    RecognizerFeature* m = Feature();
    m->model = &model;
    list = Pair(Feature(), m, 42, list);
  }
  list = Pair(Feature(), head, 42, list);
  list = Pair(Feature(), view, 42, list);
  RecognizerPair* table[kHoughBuckets] = {};
  table[42] = list;
  std::vector<VoteCluster> clusters;
  ASSERT_TRUE(CollectClusters(table, 3, &clusters));
  ASSERT_EQ(clusters.size(), 1u);
  // Five votes went in and both views of head are dropped, not just the surplus one. The three
  // left still reach the minimum of 3 passed in.
  EXPECT_EQ(clusters[0].count, 3);
  for (const RecognizerPair* p = clusters[0].votes; p; p = p->next) {
    EXPECT_NE(p->modelFeature->viewHead, head);
  }
  table[42] = nullptr;
}

TEST_F(MatchingRulesTest, KeysSharingABucketFormSeparateClusters) {
  RecognizerPair* list = nullptr;
  // Odd i gives key 7 and even i gives 7 + kHoughBuckets, four votes each. The keys alternate
  // along the list, so votes have to be gathered by key and not by runs of neighbours.
  for (int i = 0; i < 8; ++i) list = Pair(Feature(), Feature(), i % 2 ? 7 : 7 + kHoughBuckets, list);
  RecognizerPair* table[kHoughBuckets] = {};
  table[7] = list;
  std::vector<VoteCluster> clusters;
  ASSERT_TRUE(CollectClusters(table, 4, &clusters));
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0].count, 4);
  EXPECT_EQ(clusters[1].count, 4);
  EXPECT_NE(clusters[0].votes->key, clusters[1].votes->key);
}

TEST_F(MatchingRulesTest, TwoThousandClustersMeanNoMatch) {
  RecognizerPair* table[kHoughBuckets] = {};
  for (int key = 0; key < 2000; ++key) {
    for (int v = 0; v < 4; ++v) table[key] = Pair(Feature(), Feature(), key, table[key]);
  }
  std::vector<VoteCluster> clusters;
  EXPECT_FALSE(CollectClusters(table, 4, &clusters));
  // The refusal starts at exactly 2000 clusters, so one fewer must pass. The other buckets are
  // filled again so that they hold at least four votes whatever the first call did to their lists;
  // votes left over would enlarge a cluster but not add one.
  table[1999] = nullptr;  // 1999 clusters are still examined
  for (int key = 0; key < 1999; ++key) {
    for (int v = 0; v < 4; ++v) table[key] = Pair(Feature(), Feature(), key, table[key]);
  }
  EXPECT_TRUE(CollectClusters(table, 4, &clusters));
  // The vector is the one used in the refused call, so an exact size also shows that nothing from
  // that call is still counted.
  EXPECT_EQ(clusters.size(), 1999u);
}

TEST_F(MatchingRulesTest, ClustersSortLargestFirst) {
  std::vector<VoteCluster> clusters;
  // Sorting needs no votes, so the lists are null. The counts 9 and 4 occur twice, which is why
  // the check below allows equal neighbours; the order among equals is left open.
  for (int count : {3, 9, 5, 9, 1, 12, 4, 4, 7}) clusters.push_back({nullptr, count});
  SortClusters(clusters);
  for (size_t i = 1; i < clusters.size(); ++i) EXPECT_GE(clusters[i - 1].count, clusters[i].count);
  EXPECT_EQ(clusters.front().count, 12);
}

TEST_F(MatchingRulesTest, PoseFitRecoversASimilarity) {
  // A pose stores scale and angle together as m0 = s * cos(a) and m1 = s * sin(a), here about
  // 0.918 and 0.773, followed by the row and column shifts.
  const Pose truth{1.2 * std::cos(0.7), 1.2 * std::sin(0.7), 35.0, -12.5};
  RecognizerPair* pairs = nullptr;
  for (const auto& p : {std::pair{0.0, 0.0}, {40.0, 10.0}, {15.0, 80.0}, {60.0, 60.0}}) {
    double r;
    double c;
    truth.Map(p.first, p.second, &r, &c);
    // Mapped positions are rounded to float here, so the fit can match the truth only within small
    // tolerances.
    pairs = Pair(Feature(static_cast<float>(r), static_cast<float>(c)),
                 Feature(static_cast<float>(p.first), static_cast<float>(p.second)), 0, pairs);
  }
  Pose fitted;
  ASSERT_TRUE(FitPose(pairs, &fitted));
  EXPECT_NEAR(fitted.m0, truth.m0, 1e-4);
  EXPECT_NEAR(fitted.m1, truth.m1, 1e-4);
  EXPECT_NEAR(fitted.tx, truth.tx, 1e-3);
  EXPECT_NEAR(fitted.ty, truth.ty, 1e-3);
  EXPECT_NEAR(fitted.Scale(), 1.2, 1e-5);
  EXPECT_NEAR(fitted.Angle(), 0.7, 1e-5);
}

TEST_F(MatchingRulesTest, PoseFitRefusesSingularEquations) {
  // Every pair shows the same model point: no rotation or scale follows, no division by zero.
  RecognizerFeature* model = Feature(10, 10);
  RecognizerPair* pairs = nullptr;
  // The image points differ, in rows 20 to 24, and five pairs would be plenty for a fit, so the
  // refusal comes from the single model point and not from a short list.
  for (int i = 0; i < 5; ++i) pairs = Pair(Feature(20.0f + i, 30.0f), model, 0, pairs);
  Pose fitted;
  EXPECT_FALSE(FitPose(pairs, &fitted));
  EXPECT_FALSE(FitPose(nullptr, &fitted));
}

TEST_F(MatchingRulesTest, PairConsistencyLimits) {
  const Pose pose{2.0, 0.0, 10.0, 20.0};  // scale 2, no rotation
  RecognizerFeature* model = Feature(5, 5, 1, 0.0f);
  struct Case {
    const char* what;
    float row, col, scale, orientation;
    bool fits;
  };
  const double size = 100;  // tolerance 0.15: position within 100 * 2 * 0.15 + 1 = 31 pixels
  // The pose takes the model point (5, 5) to row 2 * 5 + 10 = 20 and column 2 * 5 + 20 = 30, with
  // expected scale 2. The scale ratio is expected over actual: 2 / 0.99 = 2.02 fails, while 2 and
  // 0.5 themselves still fit. Angles wrap, so 2 pi - 0.1 counts as a turn of -0.1 rad. Row 50.9 is
  // 30.9 pixels away, just inside the 31 allowed.
  const Case cases[] = {
      {"exact", 20, 30, 2, 0, true},
      {"turned 14 degrees", 20, 30, 2, static_cast<float>(14 * kPi / 180), true},
      {"turned 16 degrees", 20, 30, 2, static_cast<float>(16 * kPi / 180), false},
      {"turned -16 degrees", 20, 30, 2, static_cast<float>(-16 * kPi / 180), false},
      {"turned almost a full turn", 20, 30, 2, static_cast<float>(2 * kPi - 0.1), true},
      {"scale ratio 2", 20, 30, 1, 0, true},
      {"scale ratio 2.02", 20, 30, 0.99f, 0, false},
      {"scale ratio 0.5", 20, 30, 4, 0, true},
      {"scale ratio 0.49", 20, 30, 4.1f, 0, false},
      {"30.9 pixels off", 50.9f, 30, 2, 0, true},
      {"31.1 pixels off", 51.1f, 30, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecognizerFeature* image = Feature(c.row, c.col, c.scale, c.orientation);
    EXPECT_EQ(PairFitsPose(*image, *model, pose, size, 0.15), c.fits);
  }
}

TEST_F(MatchingRulesTest, FalseMatchProbability) {
  // Here there are also more pairs than expected keypoints, which by itself would give 0.0 as in
  // the next case. The result 1e-10 shows that the rule for n > 15 takes precedence.
  EXPECT_EQ(FalseMatchProbability(16, 5, 0.01), 1e-10);  // n > 15: certainly not chance
  EXPECT_EQ(FalseMatchProbability(5, 4, 0.01), 0.0);     // fewer expected than paired
  EXPECT_NEAR(FalseMatchProbability(3, 3, 0.1), 1e-3, 1e-15);  // only j = N: p^N
  // One term: C(10, 4) p^4 (1-p)^6; the tail sum stops once terms fall below 1 % of the sum.
  const double p = 0.02;
  // C(10, 4) = 210 makes this about 2.98e-5. The term for j = 5 adds about 2.4 % and the one for j
  // = 6 about 0.04 %, so the sum stays well below 1.2 times the first term. The factor 1 - 1e-12
  // in the lower bound allows for rounding.
  const double first = 210 * std::pow(p, 4) * std::pow(1 - p, 6);
  const double tail = FalseMatchProbability(4, 10, p);
  EXPECT_GE(tail, first * (1 - 1e-12));
  EXPECT_LT(tail, first * 1.2);
  EXPECT_LT(FalseMatchProbability(4, 10, 0.01), tail);  // rarer chance agreements, smaller P
}

TEST_F(MatchingRulesTest, ProbabilityTest) {
  RecognizerModel model{};
  Engine().libraryFeatureCount = 1000;
  model.featureCount = 100;
  RecognizerPair* pairs[20] = {};
  // pairs[i] heads a list of i + 1 pairs, so the calls below pass index 13 with count 14, 15 with
  // 16, and so on; list and count have to agree.
  for (int i = 0; i < 20; ++i) pairs[i] = Pair(Feature(), Feature(), 0, i ? pairs[i - 1] : nullptr);
  const MatchParams training = ParamsFor(MatchMode::Training);
  const MatchParams recognition = ParamsFor(MatchMode::Recognition);
  // Training needs 15 pairs, whatever the probability.
  EXPECT_FALSE(PassesProbabilityTest(pairs[13], 14, 14.5, model, training));
  EXPECT_TRUE(PassesProbabilityTest(pairs[15], 16, 30, model, training));
  // More pairs than keypoints expected over the model: rejected.
  EXPECT_FALSE(PassesProbabilityTest(pairs[9], 10, 9.9, model, recognition));
  // A few pairs among few keypoints: accepted; among a thousand: chance, rejected.
  EXPECT_TRUE(PassesProbabilityTest(pairs[4], 5, 6, model, recognition));
  // The model now holds all 1000 library keypoints instead of a tenth of them, and 4 pairs are set
  // against 1000 expected keypoints.
  model.featureCount = 1000;
  EXPECT_FALSE(PassesProbabilityTest(pairs[3], 4, 1000, model, recognition));
}

}  // namespace
}  // namespace orvo::recognizer
