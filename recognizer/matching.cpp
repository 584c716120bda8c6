/*
 * Runs the matching steps for one image: neighbour search, votes, clusters, then verification in
 * sorted order. Accepted matches influence the clusters after them: training skips a model that
 * already has a match, while recognition withdraws votes whose image keypoint is taken. Changing
 * the cluster order can therefore change the result.
 */
#include "matching.h"

#include <cstring>
#include <vector>

#include "engine_state.h"
#include "hough_votes.h"
#include "pool.h"
#include "verify.h"

namespace orvo::recognizer {
namespace {

constexpr int kMaxExaminedClusters = 500;

RecognizerPair** ClearedHoughTable() {
  EngineState& engine = Engine();
  if (engine.houghTable == nullptr) {
    engine.houghTable = PoolNew<RecognizerPair*>(POOL_SCRATCH, kHoughBuckets);
  } else {
    // The table is reused between calls, so chains from the previous image must be cleared before
    // new votes are entered.
    std::memset(engine.houghTable, 0, sizeof(RecognizerPair*) * kHoughBuckets);
  }
  return engine.houghTable;
}

bool ModelMatched(const RecognizerMatch* list, const RecognizerModel* model) {
  for (; list != nullptr; list = list->next) {
    if (list->model == model) return true;
  }
  return false;
}

// Recognition: drops the votes of image keypoints that an accepted match already uses and
// returns how many were dropped.
int DropUsedVotes(VoteCluster& cluster) {
  int dropped = 0;
  RecognizerPair** link = &cluster.votes;
  // link addresses the pointer that leads to the current vote, so removing the first vote needs no
  // special case.
  while (*link != nullptr) {
    if ((*link)->imageFeature->used) {
      *link = (*link)->next;
      --cluster.count;
      ++dropped;
    } else {
      link = &(*link)->next;
    }
  }
  return dropped;
}

}  // namespace

MatchParams ParamsFor(MatchMode mode) {
  if (mode == MatchMode::Training) return {0.3, 10, true};
  return {0.15, 4, false};
}

RecognizerMatch* MatchImage(RecognizerFeature* imageFeatures, int imageRows, MatchMode mode) {
  const MatchParams params = ParamsFor(mode);
  RecognizerPair** table = ClearedHoughTable();
  FindNeighbours(imageFeatures, Engine().maxChecks);
  CastVotes(imageFeatures, imageRows, table);
  std::vector<VoteCluster> clusters;
  if (!CollectClusters(table, params.minimum, &clusters)) return nullptr;
  SortClusters(clusters);

  RecognizerMatch* head = nullptr;
  RecognizerMatch** tail = &head;
  const int examined = std::min<int>(static_cast<int>(clusters.size()), kMaxExaminedClusters);
  for (int i = 0; i < examined; ++i) {
    VoteCluster& cluster = clusters[i];
    if (params.training) {
      if (ModelMatched(head, cluster.votes->modelFeature->model)) continue;
    } else {
      const int used = DropUsedVotes(cluster);
      // Requires five remaining votes for each one dropped: 12 votes losing 2 leave 10 and pass,
      // but losing 3 leaves 9, below 15.
      if (cluster.count < params.minimum || cluster.count < 5 * used) continue;
    }
    RecognizerMatch* match = VerifyCluster(cluster.votes, params, imageFeatures);
    if (match == nullptr) continue;
    if (!params.training) {
      // Marks the keypoints of the accepted match so that DropUsedVotes removes their votes from
      // later clusters.
      for (RecognizerPair* p = match->pairs; p != nullptr; p = p->next) p->imageFeature->used = 1;
    }
    *tail = match;
    tail = &match->next;
  }
  return head;
}

}  // namespace orvo::recognizer
