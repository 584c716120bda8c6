// Keypoint extraction on synthetic and real images.

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "descriptor.h"
#include "engine_constants.h"
#include "engine_images.h"
#include "engine_state.h"
#include "entry_points.h"
#include "extract.h"
#include "kdtree.h"

namespace orvo::recognizer {
namespace {

std::vector<RecognizerFeature*> ToVector(RecognizerFeature* list) {
  std::vector<RecognizerFeature*> out;
  for (; list != nullptr; list = list->next) out.push_back(list);
  return out;
}

class ExtractionTest : public testing::EngineTest {
 protected:
  std::vector<RecognizerFeature*> Extract(const RecognizerImage& image, bool doubling) {
    return ToVector(ExtractKeypoints(image, doubling, POOL_IMAGE));
  }
};

TEST_F(ExtractionTest, ImagesWithoutStructureGiveNoKeypoints) {
  struct Case {
    const char* what;
    int rows;
    int cols;
    int value;
    bool doubling;
  };
  const Case cases[] = {
      {"constant grey, doubled", 120, 160, 16384, true},
      {"constant white", 240, 320, 32640, false},
      {"constant black, doubled", 60, 80, 0, true},
      {"too small for two levels above 10 pixels", 12, 12, 0, false},
      {"one pixel", 1, 1, 9000, true},
      {"one row", 1, 50, 9000, true},
      {"two by two", 2, 2, 9000, true},
  };
  for (bool vectorPath : {false, true}) {
    Engine().vectorPath = vectorPath;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " vector " << vectorPath);
      RecognizerImage* image = testing::ConstantImage(c.rows, c.cols, c.value, POOL_CALLER);
      if (c.rows == 12) {  // a checkerboard that would have keypoints if the pyramid were deep
        for (int r = 0; r < 12; ++r) {
          for (int k = 0; k < 12; ++k) image->pixels[r][k] = ((r / 3 + k / 3) % 2) ? 30000 : 0;
        }
      }
      EXPECT_TRUE(Extract(*image, c.doubling).empty());
      EXPECT_EQ(Engine().imageFeatureCount, 0);
    }
  }
}

TEST_F(ExtractionTest, KeypointsOfARealImageAreWellFormed) {
  RecognizerImage* image = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  ASSERT_NE(image, nullptr);
  const auto features = Extract(*image, true);
  ASSERT_GT(features.size(), 200u);
  EXPECT_EQ(Engine().imageFeatures, features.front());
  EXPECT_EQ(Engine().imageFeatureCount, static_cast<int>(features.size()));
  std::set<std::tuple<int, int, float>> places;
  for (const RecognizerFeature* f : features) {
    EXPECT_EQ(f->viewHead, f);
    EXPECT_EQ(f->viewNext, nullptr);
    EXPECT_EQ(f->used, 0);
    EXPECT_EQ(f->model, nullptr);
    EXPECT_GE(f->row, 0.0f);
    EXPECT_LT(f->row, image->rows);
    EXPECT_GE(f->col, 0.0f);
    EXPECT_LT(f->col, image->cols);
    EXPECT_GT(f->scale, 0.0f);
    EXPECT_GT(f->orientation, -kPi);
    EXPECT_LT(f->orientation, kPi);
    EXPECT_EQ(f->extractedRow, f->row);
    EXPECT_EQ(f->extractedCol, f->col);
    EXPECT_EQ(f->extractedScale, f->scale);
    EXPECT_EQ(f->extractedOrientation, f->orientation);
    // A unit vector scaled by 512 and rounded down.
    double sum = 0;
    for (int k = 0; k < kDescriptorLength; ++k) sum += f->descriptor[k] * f->descriptor[k];
    EXPECT_LE(std::sqrt(sum), 512.0);
    EXPECT_GT(std::sqrt(sum), 480.0);
    places.insert({f->levelRow, f->levelCol, f->scale});
  }
  EXPECT_EQ(places.size(), features.size());  // every keypoint found once
  // The list is in reverse order of discovery: coarser levels (larger scales) first.
  EXPECT_GE(features.front()->scale, features.back()->scale);
}

TEST_F(ExtractionTest, ExtractionIsRepeatableAndThePathsAgreeClosely) {
  RecognizerImage* image = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  std::map<bool, std::vector<std::vector<std::uint8_t>>> descriptors;
  for (bool vectorPath : {false, true, true}) {
    Engine().vectorPath = vectorPath;
    RecognizerFreePool(POOL_IMAGE);
    std::vector<std::vector<std::uint8_t>> d;
    for (const RecognizerFeature* f : Extract(*image, true)) {
      d.emplace_back(f->descriptor, f->descriptor + kDescriptorLength);
    }
    if (descriptors.count(vectorPath)) {
      EXPECT_EQ(descriptors[vectorPath], d);  // the same image gives the same keypoints
    }
    descriptors[vectorPath] = d;
  }
  const double plain = descriptors[false].size();
  const double vector = descriptors[true].size();
  EXPECT_NEAR(vector / plain, 1.0, 0.05);
}

// The same picture turned by exactly 90 degrees has, at the corresponding places, keypoints of
// the same scale whose orientation turned with it and whose descriptors match.
TEST_F(ExtractionTest, QuarterTurnGivesCorrespondingKeypoints) {
  RecognizerImage* image = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  RecognizerImage* turned = testing::RotateQuarterTurn(*image, POOL_CALLER);
  const auto original = Extract(*image, true);
  // Keep the original's keypoints: extraction of the second image frees nothing (same pool).
  const auto rotated = Extract(*turned, true);
  ASSERT_GT(original.size(), 500u);

  int corresponding = 0;
  int turnedOrientation = 0;
  int descriptorMatches = 0;
  for (const RecognizerFeature* f : original) {
    // Source (r, c) lands at (cols - 1 - c, r).
    const double row = image->cols - 1 - f->col;
    const double col = f->row;
    const RecognizerFeature* best = nullptr;
    for (const RecognizerFeature* g : rotated) {
      if (g->scale != f->scale) continue;
      const double d = std::hypot(g->row - row, g->col - col);
      if (d <= 1.5 * f->scale && (!best || d < std::hypot(best->row - row, best->col - col))) {
        best = g;
      }
    }
    if (best == nullptr) continue;
    ++corresponding;
    double turn = best->orientation - f->orientation - kPi / 2;  // counterclockwise quarter turn
    turn = std::remainder(turn, 2 * kPi);
    if (std::fabs(turn) <= 2 * kOrientationBinWidth) {
      ++turnedOrientation;
      const RecognizerFeature* nearest = nullptr;
      unsigned nearestDistance = ~0u;
      for (const RecognizerFeature* g : rotated) {
        const unsigned d = DescriptorDistance(f->descriptor, g->descriptor);
        if (d < nearestDistance) {
          nearestDistance = d;
          nearest = g;
        }
      }
      if (nearest == best) ++descriptorMatches;
    }
  }
  // Measured: 1195 of 1461 correspond, 1031 of them turned, 925 of those with matching
  // descriptors.
  const double n = original.size();
  EXPECT_GT(corresponding / n, 0.75) << corresponding << " of " << n;
  EXPECT_GT(turnedOrientation / static_cast<double>(corresponding), 0.8);
  EXPECT_GT(descriptorMatches / static_cast<double>(turnedOrientation), 0.8);
}

std::uint64_t Fingerprint(const std::vector<RecognizerFeature*>& features) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over every field that leaves the engine
  auto mix = [&h](const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const std::uint8_t*>(data)[i]) * 1099511628211ull;
  };
  for (const RecognizerFeature* f : features) {
    mix(&f->row, sizeof f->row);
    mix(&f->col, sizeof f->col);
    mix(&f->scale, sizeof f->scale);
    mix(&f->orientation, sizeof f->orientation);
    mix(f->descriptor, kDescriptorLength);
  }
  return h;
}

// The keypoints are a function of the pixels alone: the same bits on every machine, compiler
// optimisation level and sanitizer build. These values were taken from the first build; a change
// here means the numerics changed and library files from earlier builds would no longer match.
TEST_F(ExtractionTest, KeypointsAreTheSameOnEveryBuild) {
  RecognizerImage* image = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  Engine().vectorPath = false;
  const auto plain = Extract(*image, true);
  EXPECT_EQ(plain.size(), 772u);
  EXPECT_EQ(Fingerprint(plain), 0x0671bf87b5a8ce6aull);
  Engine().vectorPath = true;
  const auto vector = Extract(*image, true);
  EXPECT_EQ(vector.size(), 775u);
  EXPECT_EQ(Fingerprint(vector), 0x11a3b4fd76ccc5d5ull);
}

TEST_F(ExtractionTest, LowerPeakThresholdKeepsEveryKeypointOfTheHigherOne) {
  RecognizerImage* image = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  std::set<std::tuple<float, float, float>> high;
  std::set<std::tuple<float, float, float>> low;
  RecognizerSetSearchParams(400, 0.2f);
  for (const RecognizerFeature* f : Extract(*image, true)) high.insert({f->row, f->col, f->scale});
  RecognizerSetSearchParams(400, 0.1f);
  for (const RecognizerFeature* f : Extract(*image, true)) low.insert({f->row, f->col, f->scale});
  EXPECT_GT(low.size(), high.size());
  for (const auto& k : high) EXPECT_TRUE(low.count(k));
}

TEST_F(ExtractionTest, DoublingFindsFinerKeypointsInInputCoordinates) {
  RecognizerImage* image = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  const auto single = Extract(*image, false);
  float smallestSingle = 1e9f;
  for (const RecognizerFeature* f : single) smallestSingle = std::min(smallestSingle, f->scale);
  const auto doubled = Extract(*image, true);
  float smallestDoubled = 1e9f;
  for (const RecognizerFeature* f : doubled) {
    smallestDoubled = std::min(smallestDoubled, f->scale);
    EXPECT_LT(f->row, image->rows);
    EXPECT_LT(f->col, image->cols);
  }
  EXPECT_GT(doubled.size(), single.size());
  EXPECT_FLOAT_EQ(smallestDoubled * 2, smallestSingle);
}

TEST_F(ExtractionTest, AllZeroDescriptorStaysZero) {
  double values[kDescriptorLength] = {};
  std::uint8_t out[kDescriptorLength];
  std::fill(out, out + kDescriptorLength, 7);
  QuantizeDescriptor(values, 512.0, out);
  for (std::uint8_t b : out) EXPECT_EQ(b, 0);
}

TEST_F(ExtractionTest, DescriptorQuantisationClampsStrongElements) {
  // One strong element (5) among 30 weak ones (1): normalised the strong one is 0.674, clamped
  // to 0.2; renormalised by sqrt(0.04 + 30/55) it is 0.2614 (133 of 512) and the weak ones are
  // 0.1762 (90). Without the clamp it would saturate at 255.
  double values[kDescriptorLength] = {};
  for (int k = 0; k < 30; ++k) values[k] = 1.0;
  values[100] = 5.0;
  std::uint8_t out[kDescriptorLength];
  QuantizeDescriptor(values, 512.0, out);
  EXPECT_EQ(out[100], 133);
  for (int k = 0; k < 30; ++k) EXPECT_EQ(out[k], 90);
  for (int k = 30; k < 100; ++k) EXPECT_EQ(out[k], 0);
}

TEST_F(ExtractionTest, DescriptorBytesAreTheFloorOfTheScaledValueWithin0To255) {
  // A single element normalises to exactly 1, so its byte is the scale's floor, clamped.
  struct Case {
    double scale;
    int byte;
  };
  const Case cases[] = {{512.0, 255},  {255.0, 255},     {254.99999, 254}, {255.5, 255},
                        {0.999, 0},    {1.0, 1},         {77.75, 77},      {0.0, 0},
                        {-0.0, 0},     {-0.5, 0},        {-300.0, 0},      {1e300, 255},
                        {HUGE_VAL, 255}, {-HUGE_VAL, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) {
    double values[kDescriptorLength] = {};
    values[9] = 3.0;
    std::uint8_t out[kDescriptorLength];
    QuantizeDescriptor(values, c.scale, out);
    EXPECT_EQ(out[9], c.byte) << "scale " << c.scale;
    EXPECT_EQ(out[8], 0) << "scale " << c.scale;
  }
}

TEST_F(ExtractionTest, SearchParametersTakeTheSinglePrecisionProduct) {
  EXPECT_EQ(RecognizerSetSearchParams(100, 0.1f), 100);
  EXPECT_EQ(Engine().maxChecks, 100);
  EXPECT_DOUBLE_EQ(Engine().peakThreshold, 327.6800231933594);
  EXPECT_EQ(RecognizerSetSearchParams(400, 0.2f), 400);
  EXPECT_DOUBLE_EQ(Engine().peakThreshold, 655.3600463867188);
  testing::ResetEngine();
  EXPECT_DOUBLE_EQ(Engine().peakThreshold, 655.36);
  EXPECT_EQ(Engine().maxChecks, 400);
}

TEST_F(ExtractionTest, RecognizeOnAnEmptyEngineExtractsNothing) {
  RecognizerImage* image = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  EXPECT_EQ(RecognizerRecognize(image, 0), nullptr);
  EXPECT_EQ(RecognizerRecognize(image, 1), nullptr);
  EXPECT_EQ(Engine().imageFeatures, nullptr);
  EXPECT_FALSE(Engine().featuresOnly);
}

}  // namespace
}  // namespace orvo::recognizer
