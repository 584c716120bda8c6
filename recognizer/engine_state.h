#pragma once
// The engine's process-wide state. The engine has no objects: one caller thread at a time works
// on this single state (and on the pools of pool.h).

#include "orvolib.h"

namespace orvo::recognizer {

struct TreeNode;

inline constexpr int kDefaultMaxChecks = 400;
inline constexpr double kDefaultPeakThreshold = 655.36;  // 0.2 * 0.1 * 32768
inline constexpr double kDefaultRingFactor = 0.95;
inline constexpr double kDefaultDescriptorScale = 512.0;

struct EngineState {
  // The library.
  RecognizerModel* models = nullptr;             // newest first
  RecognizerFeature* libraryFeatures = nullptr;  // library keypoint list
  int libraryFeatureCount = 0;
  int nextModelId = 0;
  bool libraryReady = false;
  TreeNode* treeRoot = nullptr;

  // Keypoints of the last processed image (reverse order of discovery): the first
  // imageFeatureCount keypoints of the list, which lives in imageFeaturesPool. After training
  // they head the library list, which carries on behind them.
  RecognizerFeature* imageFeatures = nullptr;
  int imageFeatureCount = 0;
  int imageFeaturesPool = POOL_IMAGE;

  // Matching scratch: the Hough table (POOL_SCRATCH, allocated on first use) and the stamp that
  // marks a cluster's image keypoints.
  RecognizerPair** houghTable = nullptr;
  int stamp = 10000;

  // Search parameters and switches.
  int maxChecks = kDefaultMaxChecks;
  double peakThreshold = kDefaultPeakThreshold;
  bool doubling = true;
  bool drawKeypoints = true;
  bool featuresOnly = false;
  double ringFactor = kDefaultRingFactor;
  double descriptorScale = kDefaultDescriptorScale;

  // Drawing callback of the current drawing call.
  RecognizerLineCallback drawCallback = nullptr;
  void* drawUser = nullptr;

  // Blur, gradients and distances use the vector formulas (see blur.h and gradients.h).
  bool vectorPath = false;
};

EngineState& Engine();

// True when the processor offers the instructions the vector path was defined for (SSE and MMX).
bool ProcessorHasVectorPath();

// True when the processor has AVX2: blur, gradients, descriptors and distances then take their
// wider forms (same results).
bool ProcessorHasAvx2();

// Puts every field back to its start-up value, with the vector path chosen for this processor.
// Does not touch the pools.
void ResetEngineState();

}  // namespace orvo::recognizer
