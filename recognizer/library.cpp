/*
 * Empties the engine's library state and maintains the chains that join keypoints through viewHead
 * and viewNext. Relinking derives viewNext from the viewHead values and the order of the library
 * list alone, so both must be in place first, as the file loader arranges.
 */
#include "library.h"

#include <unordered_map>
#include <vector>

#include "engine_state.h"
#include "pool.h"

namespace orvo::recognizer {

void ResetLibrary() {
  EngineState& engine = Engine();
  PoolFree(POOL_TREE);
  PoolFree(POOL_LIBRARY);
  engine.treeRoot = nullptr;
  engine.models = nullptr;
  engine.libraryFeatures = nullptr;
  engine.libraryFeatureCount = 0;
  engine.nextModelId = 0;
  engine.libraryReady = false;
  // Image keypoints allocated in the pool just freed would dangle; those from another pool are
  // kept.
  if (engine.imageFeaturesPool == POOL_LIBRARY) {
    engine.imageFeatures = nullptr;
    engine.imageFeatureCount = 0;
  }
}

int ViewListLength(const RecognizerFeature* feature) {
  int length = 0;
  const RecognizerFeature* head = feature->viewHead ? feature->viewHead : feature;
  for (const RecognizerFeature* f = head; f != nullptr; f = f->viewNext) ++length;
  return length;
}

void RelinkViewLists() {
  std::vector<RecognizerFeature*> byAge;
  for (RecognizerFeature* f = Engine().libraryFeatures; f != nullptr; f = f->next) {
    byAge.push_back(f);
  }
  std::unordered_map<RecognizerFeature*, RecognizerFeature*> tails;
  tails.reserve(byAge.size());
  // Oldest first, so a head enters tails before its younger members look it up. With the list C,
  // B, A and both B and C headed by A, the chain becomes A, B, C.
  for (auto it = byAge.rbegin(); it != byAge.rend(); ++it) {
    RecognizerFeature* f = *it;
    f->viewNext = nullptr;
    if (f->viewHead == nullptr) f->viewHead = f;
    auto tail = tails.find(f->viewHead);
    if (f->viewHead == f || tail == tails.end()) {
      f->viewHead = f;  // a head, or a member whose head is not older: it heads its own list
      tails[f] = f;
    } else {
      tail->second->viewNext = f;
      tail->second = f;
    }
  }
}

}  // namespace orvo::recognizer
