/*
 * Turns nearest-neighbour matches into pose hypotheses. FindNeighbours fills the neighbour fields
 * that CastVotes tests and reads, so it has to run first. Each accepted match predicts a rotation,
 * a scale and a position for the model centre, and is pushed into the hash table once per bin it
 * lies in or near. CollectClusters then empties the buckets into clusters of equal key, which
 * SortClusters orders by size. Votes are allocated in POOL_IMAGE, so table and clusters are valid
 * only until that pool is freed.
 */
#include "hough_votes.h"

#include <cstdint>

#include "angle_range.h"
#include "det_math.h"
#include "engine_constants.h"
#include "engine_state.h"
#include "kdtree.h"
#include "pool.h"
#include "safe_convert.h"

namespace orvo::recognizer {
namespace {

constexpr double kRotationBinWidth = kPi / 6.0;
// In log2 units: one bin spans a scale factor of 2^1.1, about 2.14.
constexpr double kScaleBinWidth = 1.1;
constexpr double kLocationBinFactor = 0.3;
// A share of the bin width: a value this close to a bin edge also votes for the bin beyond it.
constexpr double kBinOverlap = 0.15;
constexpr int kMaxRememberedModels = 100;
constexpr int kMaxClusters = 2000;
constexpr double kLn2 = 0.69314718055994530942;

double WrapAngle(double a) { return IntoOneTurn(a, TurnEnd::Open); }

// The one or two bins within `delta` of `value`.
int NearBins(double value, double width, double delta, int bins[2]) {
  // The interval is 0.3 widths long in this file's calls, so it touches at most two bins. Value
  // 1.0, width 1.1, delta 0.165: 0.835 falls in bin 0 and 1.165 in bin 1.
  bins[0] = FloorToInt((value - delta) / width);
  bins[1] = FloorToInt((value + delta) / width);
  return bins[0] == bins[1] ? 1 : 2;
}

// Each end is wrapped on its own, so an interval across the end of the turn gives the last and the
// first bin. For a = 0.5 the ends 0.42 and 0.58 give bins 0 and 1.
int NearRotationBins(double a, int bins[2]) {
  const double delta = kBinOverlap * kRotationBinWidth;
  bins[0] = FloorToInt(WrapAngle(a - delta) / kRotationBinWidth);
  bins[1] = FloorToInt(WrapAngle(a + delta) / kRotationBinWidth);
  return bins[0] == bins[1] ? 1 : 2;
}

// Clusters are told apart by this key alone, so yBin 100 with xBin 0 and yBin 0 with xBin 1 count
// as one bin. Example: y 2, x 3, scale 1, rotation 4, model 1 give inner 56103 and key 5610302.
int HashKey(int yBin, int xBin, int scaleBin, int rotationBin, int modelId) {
  // 32-bit wrap-around, as unsigned arithmetic.
  const std::uint32_t inner = static_cast<std::uint32_t>(xBin) +
                              100u * static_cast<std::uint32_t>(scaleBin) +
                              2000u * static_cast<std::uint32_t>(rotationBin) +
                              48000u * static_cast<std::uint32_t>(modelId);
  return static_cast<int>(static_cast<std::uint32_t>(yBin) + 100u * inner);
}

// The remainder is negated rather than the key, because the smallest int has no positive
// counterpart. Keys 2 and -2 share bucket 2; TakeCluster separates them.
int BucketOf(int key) {
  const int r = key % kHoughBuckets;
  return r < 0 ? -r : r;
}

bool SameViewList(const RecognizerFeature* a, const RecognizerFeature* b) {
  return a != nullptr && b != nullptr && a->viewHead == b->viewHead;
}

}  // namespace

void FindNeighbours(RecognizerFeature* imageFeatures, int maxChecks) {
  const TreeNode* root = Engine().treeRoot;
  for (RecognizerFeature* k = imageFeatures; k != nullptr; k = k->next) {
    const NearestTwo nn = SearchTwoNearest(root, k->descriptor, maxChecks);
    k->nearest = nn.nearest;
    k->secondNearest = nn.second;
    k->nearestDistance = nn.nearestDistance;
    k->secondDistance = nn.secondDistance;
  }
}

bool PassesNeighbourTest(const RecognizerFeature& k, double ratioSquared) {
  if (k.nearest == nullptr) return false;
  const double d1 = k.nearestDistance;
  // Equivalent to d1 <= 104857.6. For descriptors of length 512 the left side is the cosine of the
  // angle between them.
  if (!(1.0 - 0.5 * d1 / 262144.0 >= 0.8)) return false;
  if (k.secondNearest == nullptr) return true;
  // Distances are squared, so the ratio is too: with 0.81 and a second distance of 10000, 8000
  // passes and 8200 fails. Two views of one model point are expected to be similarly close, so
  // they skip the ratio.
  return SameViewList(k.nearest, k.secondNearest) || d1 < ratioSquared * k.secondDistance;
}

// Predicts where the model's centre lies in the image, with y measured upward from the bottom
// edge. Example: a = 0, s = 2, a model of 100 rows and 200 columns, m at row 30, column 150 give f
// = 50, g = 20; k at row 200, column 300 of 480 rows then gives x = 200, y = 240.
void VoteFor(RecognizerFeature* k, RecognizerFeature* m, int imageRows, RecognizerPair** table) {
  const RecognizerModel& model = *m->model;
  const double a = IntoOneTurn(k->orientation - m->orientation, TurnEnd::Closed);
  const double s = static_cast<double>(k->scale) / m->scale;
  const double f = m->col - model.cols / 2.0;
  const double g = model.rows / 2.0 - m->row;
  const double ca = DetCos(a);
  const double sa = DetSin(a);
  const double x = k->col - s * (ca * f - sa * g);
  const double y = (imageRows - k->row) - s * (ca * g + sa * f);
  const double l = DetLog2(s);

  int rotationBins[2];
  int scaleBins[2];
  const int nRotation = NearRotationBins(a, rotationBins);
  const int nScale = NearBins(l, kScaleBinWidth, kBinOverlap * kScaleBinWidth, scaleBins);
  const double size = model.rows > model.cols ? model.rows : model.cols;
  for (int si = 0; si < nScale; ++si) {
    // The width follows from the scale bin, not from s, so that all votes of one model in that bin
    // share a location grid. Size 200 gives 60 pixels in bin 0 and about 129 in bin 1.
    const double width =
        kLocationBinFactor * size * DetExp(kScaleBinWidth * scaleBins[si] * kLn2);
    int xBins[2];
    int yBins[2];
    const int nx = NearBins(x, width, kBinOverlap * width, xBins);
    const int ny = NearBins(y, width, kBinOverlap * width, yBins);
    // Two choices in each of four dimensions make at most 16 votes per call.
    for (int ri = 0; ri < nRotation; ++ri) {
      for (int xi = 0; xi < nx; ++xi) {
        for (int yi = 0; yi < ny; ++yi) {
          auto* vote = PoolNew<RecognizerPair>(POOL_IMAGE);
          vote->imageFeature = k;
          vote->modelFeature = m;
          vote->key = HashKey(yBins[yi], xBins[xi], scaleBins[si], rotationBins[ri], model.id);
          vote->flag = 0;
          vote->rotation = static_cast<float>(a);
          vote->logScale = static_cast<float>(l);
          vote->x = static_cast<float>(x);
          vote->y = static_cast<float>(y);
          RecognizerPair*& bucket = table[BucketOf(vote->key)];
          vote->next = bucket;
          bucket = vote;
        }
      }
    }
  }
}

void CastVotes(RecognizerFeature* imageFeatures, int imageRows, RecognizerPair** table) {
  for (RecognizerFeature* k = imageFeatures; k != nullptr; k = k->next) {
    if (!PassesNeighbourTest(*k, 0.81)) continue;
    const RecognizerModel* voted[kMaxRememberedModels];
    int nVoted = 0;
    RecognizerFeature* nearest = k->nearest;
    // The nearest keypoint votes before its view list is walked, so its model is represented by
    // the best match and not by an earlier view.
    VoteFor(k, nearest, imageRows, table);
    voted[nVoted++] = nearest->model;
    for (RecognizerFeature* m = nearest->viewHead; m != nullptr; m = m->viewNext) {
      bool seen = false;
      for (int i = 0; i < nVoted && !seen; ++i) seen = voted[i] == m->model;
      if (seen) continue;
      VoteFor(k, m, imageRows, table);
      // Once the array is full, further models still vote but are not remembered, so one with
      // several views in the list votes for each of them.
      if (nVoted < kMaxRememberedModels) voted[nVoted++] = m->model;
    }
  }
}

namespace {

// Takes the votes with the key of the list's first vote out of *list, keeping their order.
VoteCluster TakeCluster(RecognizerPair** list) {
  // *list must not be empty. Keys 7, 9, 7 give a cluster of two votes and leave 9 in *list.
  const int key = (*list)->key;
  VoteCluster cluster{nullptr, 0};
  RecognizerPair** clusterTail = &cluster.votes;
  RecognizerPair** rest = list;
  while (*rest != nullptr) {
    RecognizerPair* vote = *rest;
    if (vote->key == key) {
      *rest = vote->next;
      vote->next = nullptr;
      *clusterTail = vote;
      clusterTail = &vote->next;
      ++cluster.count;
    } else {
      rest = &vote->next;
    }
  }
  return cluster;
}

void RemoveRepeatedViewLists(VoteCluster& cluster) {
  RecognizerPair** link = &cluster.votes;
  // Marks in two sweeps: first find the heads that occur twice, then drop all their votes.
  std::vector<const RecognizerFeature*> repeated;
  for (const RecognizerPair* a = cluster.votes; a != nullptr; a = a->next) {
    for (const RecognizerPair* b = a->next; b != nullptr; b = b->next) {
      if (a->modelFeature->viewHead == b->modelFeature->viewHead) {
        // One later partner is enough. A head that occurs three times is recorded twice, which
        // does not change the drop test below.
        repeated.push_back(a->modelFeature->viewHead);
        break;
      }
    }
  }
  if (repeated.empty()) return;
  while (*link != nullptr) {
    RecognizerPair* vote = *link;
    bool drop = false;
    for (const RecognizerFeature* head : repeated) drop = drop || vote->modelFeature->viewHead == head;
    // All votes of a repeated view list go, not just the extra ones: heads A, B, A, C leave B and
    // C.
    if (drop) {
      *link = vote->next;
      --cluster.count;
    } else {
      link = &vote->next;
    }
  }
}

}  // namespace

bool CollectClusters(RecognizerPair** table, int minimum, std::vector<VoteCluster>* clusters) {
  clusters->clear();
  for (int b = 0; b < kHoughBuckets; ++b) {
    RecognizerPair* list = table[b];
    while (list != nullptr) {
      VoteCluster cluster = TakeCluster(&list);
      RemoveRepeatedViewLists(cluster);
      // Tested after the removal, so only votes with a unique view list count toward the minimum.
      if (cluster.count < minimum) continue;
      clusters->push_back(cluster);
      if (static_cast<int>(clusters->size()) >= kMaxClusters) return false;
    }
    // The votes belong to POOL_IMAGE; a bucket left set would point at freed memory once that pool
    // is released.
    table[b] = nullptr;
  }
  return true;
}

void SortClusters(std::vector<VoteCluster>& clusters) {
  const int n = static_cast<int>(clusters.size());
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < n; ++i) {
      const VoteCluster moving = clusters[i];
      int j = i;
      // Strictly less, so equal counts are not moved past each other within a pass. Ten clusters
      // are sorted with gaps 5, 2 and 1.
      while (j >= gap && clusters[j - gap].count < moving.count) {
        clusters[j] = clusters[j - gap];
        j -= gap;
      }
      clusters[j] = moving;
    }
  }
}

}  // namespace orvo::recognizer
