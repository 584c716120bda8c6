#include "extract.h"

#include <cstdint>
#include <cstdlib>

#include "descriptor.h"
#include "engine_constants.h"
#include "engine_state.h"
#include "extrema.h"
#include "image_ops.h"
#include "orientation.h"
#include "pool.h"
#include "pyramid.h"

namespace orvo::recognizer {
namespace {

constexpr int kBorder = 5;

RecognizerFeature* NewFeature(const Pyramid& pyramid, int level, int row, int col, bool doubled,
                              int pool) {
  const EngineState& engine = Engine();
  const PyramidLevel& lv = pyramid.levels[level];
  auto* f = PoolNew<RecognizerFeature>(pool);
  f->descriptor = static_cast<std::uint8_t*>(PoolAlloc(pool, kDescriptorLength));
  const KeypointPlace place = PlaceKeypoint(pyramid, level, row, col, doubled);
  f->levelRow = row;
  f->levelCol = col;
  f->row = static_cast<float>(place.row);
  f->col = static_cast<float>(place.col);
  f->scale = static_cast<float>(place.scale);
  const int orientationBin = DominantOrientationBin(lv, row, col);
  f->orientation = OrientationOfBin(orientationBin);
  f->extractedRow = f->row;
  f->extractedCol = f->col;
  f->extractedScale = f->scale;
  f->extractedOrientation = f->orientation;
  ComputeDescriptor(lv, row, col, orientationBin, engine.descriptorScale, f->descriptor);
  f->viewHead = f;
  return f;
}

}  // namespace

RecognizerFeature* ExtractKeypoints(const RecognizerImage& input, bool doubling, int featurePool) {
  EngineState& engine = Engine();
  engine.imageFeatures = nullptr;
  engine.imageFeatureCount = 0;
  engine.imageFeaturesPool = featurePool;
  const RecognizerImage* source = &input;
  if (doubling) {
    source = DoubleImage(input, POOL_IMAGE);
    if (source == nullptr) return nullptr;
  }
  const Pyramid pyramid = BuildPyramid(*source, engine.vectorPath, POOL_IMAGE);
  for (int level = 1; level <= pyramid.levelCount - 3; ++level) {
    const RecognizerImage& dog = *pyramid.levels[level].dog;
    for (int row = kBorder; row <= dog.rows - 1 - kBorder; ++row) {
      const std::int16_t* values = dog.pixels[row];
      for (int col = kBorder; col <= dog.cols - 1 - kBorder; ++col) {
        if (!(std::abs(values[col]) > engine.peakThreshold)) continue;  // the common case, inline
        if (!IsKeypoint(pyramid, level, row, col, engine.peakThreshold, engine.ringFactor)) continue;
        RecognizerFeature* f = NewFeature(pyramid, level, row, col, doubling, featurePool);
        f->next = engine.imageFeatures;
        engine.imageFeatures = f;
        ++engine.imageFeatureCount;
      }
    }
  }
  return engine.imageFeatures;
}

}  // namespace orvo::recognizer
