/*
 * Searches the difference images of a pyramid for extrema and builds a RecognizerFeature from each
 * one found. ExtractKeypoints walks levels, rows and chunks of columns; RowKeypoints names the
 * columns, and NewFeature derives position, orientation and descriptor from the same pyramid
 * level. The list grows directly in the engine state, so its head and count must change together.
 */
#include "extract.h"

#include <algorithm>
#include <cstdint>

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

// The ring test reads up to 4 pixels ahead, trunc(col + 3 + 1), so with this border its samples
// stay inside the image.
constexpr int kBorder = 5;
constexpr int kChunk = 64;  // columns searched at a time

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
  // The descriptor is computed relative to this bin, so the orientation has to be found first.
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
  // Cleared before any work, so a failed doubling leaves an empty list and not the previous
  // image's keypoints.
  engine.imageFeatures = nullptr;
  engine.imageFeatureCount = 0;
  engine.imageFeaturesPool = featurePool;
  const RecognizerImage* source = &input;
  if (doubling) {
    source = DoubleImage(input, POOL_IMAGE);
    if (source == nullptr) return nullptr;
  }
  const Pyramid pyramid = BuildPyramid(*source, engine.vectorPath, POOL_IMAGE);
  // The test also reads the difference images one level finer and one coarser: with 4 levels just
  // level 1 is searched, using levels 0 to 2.
  for (int level = 1; level <= pyramid.levelCount - 3; ++level) {
    const RecognizerImage& dog = *pyramid.levels[level].dog;
    for (int row = kBorder; row <= dog.rows - 1 - kBorder; ++row) {
      for (int first = kBorder; first <= dog.cols - 1 - kBorder; first += kChunk) {
        int cols[kChunk];
        // For 100 columns the chunks are 5 to 68 and 69 to 94; none exceeds the kChunk entries of
        // cols.
        const int last = std::min(first + kChunk - 1, dog.cols - 1 - kBorder);
        const int count = RowKeypoints(pyramid, level, row, first, last, engine.peakThreshold,
                                       engine.ringFactor, cols);
        for (int k = 0; k < count; ++k) {
          RecognizerFeature* f = NewFeature(pyramid, level, row, cols[k], doubling, featurePool);
          f->next = engine.imageFeatures;
          engine.imageFeatures = f;
          ++engine.imageFeatureCount;
        }
      }
    }
  }
  return engine.imageFeatures;
}

}  // namespace orvo::recognizer
