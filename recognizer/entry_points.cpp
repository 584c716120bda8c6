#include "entry_points.h"

#include "drawing.h"
#include "engine_state.h"
#include "extract.h"
#include "image.h"
#include "library.h"
#include "library_file.h"
#include "matching.h"
#include "pool.h"
#include "training.h"

namespace orvo::recognizer {
namespace {

// Forgets the keypoints of the last processed image when they lived in `pool`.
void ForgetImageFeaturesIn(int pool) {
  EngineState& engine = Engine();
  if (engine.imageFeaturesPool != pool) return;
  engine.imageFeatures = nullptr;
  engine.imageFeatureCount = 0;
}

// Runs an entry point's body. Nothing may leave the library as an exception: when a pool cannot
// grow, the work on the current image is dropped (the per-image pool is freed) and the entry
// point returns its failure value. The robot may be moving; the program must go on.
template <class Result, class Body>
Result Guarded(Result failure, Body&& body) {
  try {
    return body();
  } catch (...) {
    EngineState& engine = Engine();
    engine.featuresOnly = false;
    engine.imageFeatures = nullptr;  // half-processed: nothing to draw
    engine.imageFeatureCount = 0;
    PoolFree(POOL_IMAGE);
    return failure;
  }
}

}  // namespace
}  // namespace orvo::recognizer

using namespace orvo::recognizer;

extern "C" {

RecognizerImage* RecognizerCreateImage(int rows, int cols, int pool) {
  if (rows < 1 || cols < 1 || rows > kMaxCallerImageSide || cols > kMaxCallerImageSide ||
      !IsValidPool(pool)) {
    return nullptr;
  }
  return Guarded<RecognizerImage*>(nullptr, [&] { return CreateImage(rows, cols, pool); });
}

void RecognizerDrawImageFeatures(RecognizerLineCallback callback, void* user) {
  const EngineState& engine = Engine();
  const LineSink sink{callback, user};
  const RecognizerFeature* f = engine.imageFeatures;
  for (int i = 0; i < engine.imageFeatureCount && f != nullptr; ++i, f = f->next) {
    DrawKeypoint(*f, 0, sink);
  }
}

int RecognizerDrawMatches(int passThrough, RecognizerMatch* list, int outlineOnly,
                          RecognizerLineCallback callback, void* user) {
  EngineState& engine = Engine();
  engine.drawCallback = callback;
  engine.drawUser = user;
  const LineSink sink{callback, user};
  int result = passThrough;
  for (const RecognizerMatch* m = list; m != nullptr; m = m->next) {
    result = DrawMatch(*m, outlineOnly != 0 || !engine.drawKeypoints, sink);
  }
  engine.drawCallback = nullptr;
  engine.drawUser = nullptr;
  return result;
}

void RecognizerFreePool(int pool) {
  if (!IsValidPool(pool)) return;
  ForgetImageFeaturesIn(pool);
  if (pool == POOL_LIBRARY || pool == POOL_TREE) {
    ResetLibrary();  // the tree and the library point into each other
  } else if (pool == POOL_SCRATCH) {
    PoolFree(pool);
    Engine().houghTable = nullptr;
  } else {
    PoolFree(pool);
  }
}

RecognizerFeature* RecognizerGetFeatureList() { return Engine().libraryFeatures; }

RecognizerModel* RecognizerGetModelList() { return Engine().models; }

int RecognizerLoadLibrary(const char* path, RecognizerProgressCallback progress, void* user) {
  return Guarded<int>(0, [&] { return LoadLibrary(path, progress, user) ? 1 : 0; });
}

RecognizerMatch* RecognizerAddModel(RecognizerImage* image, int noUpsample) {
  if (image == nullptr) return nullptr;
  return Guarded<RecognizerMatch*>(nullptr, [&] {
    return TrainImage(*image, Engine().doubling && noUpsample == 0);
  });
}

int RecognizerSaveLibrary(const char* path) {
  return Guarded<int>(0, [&] { return SaveLibrary(path) ? 1 : 0; });
}

RecognizerMatch* RecognizerRecognize(RecognizerImage* image, int featuresOnly) {
  EngineState& engine = Engine();
  engine.featuresOnly = featuresOnly != 0;
  return Guarded<RecognizerMatch*>(nullptr, [&]() -> RecognizerMatch* {
    ForgetImageFeaturesIn(POOL_IMAGE);
    PoolFree(POOL_IMAGE);
    RecognizerMatch* result = nullptr;
    if (image != nullptr && engine.libraryReady) {
      RecognizerFeature* features = ExtractKeypoints(*image, true, POOL_IMAGE);
      if (!engine.featuresOnly) result = MatchImage(features, image->rows, MatchMode::Recognition);
    }
    engine.featuresOnly = false;
    return result;
  });
}

int RecognizerSetSearchParams(int maxChecks, float threshold) {
  EngineState& engine = Engine();
  engine.maxChecks = maxChecks;
  engine.peakThreshold = threshold * 0.1f * 32768.0f;  // single precision, kept as a double
  return maxChecks;
}

}  // extern "C"
