/*
 * Checks the line segments that the drawing entry points emit. Most tests build a match list by
 * hand on the stack, pass it to RecognizerDrawMatches with Record as the callback, and compare the
 * collected lines, order included; the last one runs a real recognition on fixture images instead.
 * Kind 0 marks model outlines and kind 1 keypoints.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine_images.h"
#include "entry_points.h"

namespace orvo::recognizer {
namespace {

struct Line {
  int x0, y0, x1, y1, kind;
  bool operator==(const Line&) const = default;
};

// `user` is the vector whose address the test passes as the last drawing argument; lines are only
// appended, so a test clears it between two drawings.
void Record(void* user, int x0, int y0, int x1, int y1, int kind) {
  static_cast<std::vector<Line>*>(user)->push_back({x0, y0, x1, y1, kind});
}

class DrawingTest : public testing::EngineTest {
 protected:
  static RecognizerFeature Keypoint(float row, float col, float scale, float orientation) {
    RecognizerFeature f{};
    f.row = row;
    f.col = col;
    f.scale = scale;
    f.orientation = orientation;
    return f;
  }
};

// The match gives four outline lines first, even for a model of zero size, then five for the
// keypoint: four sides and the tick. At scale 1 the corners lie 5 pixels from the centre along
// each axis.
TEST_F(DrawingTest, KeypointIsATurnedSquareWithATick) {
  RecognizerFeature k = Keypoint(10, 20, 1, 0);
  RecognizerPair vote{&k, nullptr, 0, 0, 0, 0, 0, 0, nullptr};
  RecognizerPair added{&k, nullptr, 0, 1, 0, 0, 0, 0, nullptr};
  RecognizerModel model{};
  RecognizerMatch match{&vote, 1, 0, &model, 1, 0, 0, 0, nullptr};
  std::vector<Line> lines;
  RecognizerDrawMatches(0, &match, 0, Record, &lines);
  ASSERT_EQ(lines.size(), 4u + 5u);
  // Corners (row, col) (5, 25), (5, 15), (15, 15), (15, 25), as (x, y).
  const std::vector<Line> square = {
      {25, 5, 15, 5, 1}, {15, 5, 15, 15, 1}, {15, 15, 25, 15, 1}, {25, 15, 25, 5, 1}};
  EXPECT_EQ(std::vector<Line>(lines.begin() + 4, lines.begin() + 8), square);
  // From the middle of the first side (row 5, col 20) to the keypoint.
  EXPECT_EQ(lines[8], (Line{20, 5, 20, 10, 1}));

  // A pair added while verifying: the tick stops 0.7 of the way from the keypoint to the side.
  match.pairs = &added;
  lines.clear();
  RecognizerDrawMatches(0, &match, 0, Record, &lines);
  EXPECT_EQ(lines.back(), (Line{20, 5, 20, 6, 1}));  // row 10 + 0.7 * (5 - 10) = 6.5
}

// For example, the model corner (row 10, col 20) maps to row -2 * 20 + 100 = 60 and col 2 * 10 +
// 50 = 70, which is recorded as x 70, y 60.
TEST_F(DrawingTest, OutlineIsTheModelRectangleUnderThePose) {
  RecognizerModel model{};
  model.rows = 10;
  model.cols = 20;
  // Scale 2, quarter turn: row' = -2 col + 100, col' = 2 row + 50.
  RecognizerMatch match{nullptr, 0, 0, &model, 0, 2, 100, 50, nullptr};
  std::vector<Line> lines;
  RecognizerDrawMatches(0, &match, 1, Record, &lines);
  const std::vector<Line> outline = {
      {50, 100, 50, 60, 0}, {50, 60, 70, 60, 0}, {70, 60, 70, 100, 0}, {70, 100, 50, 100, 0}};
  EXPECT_EQ(lines, outline);
}

// Each match has a keypoint pair, but a third argument of 1 suppresses its lines. The two matches
// are chained through their last field, so 2 * 4 = 8 lines also shows that the list is followed.
TEST_F(DrawingTest, OutlineOnlyDrawsFourLinesPerMatch) {
  RecognizerFeature k = Keypoint(10, 20, 1, 0.3f);
  RecognizerPair pair{&k, nullptr, 0, 0, 0, 0, 0, 0, nullptr};
  RecognizerModel model{};
  model.rows = model.cols = 30;
  RecognizerMatch second{&pair, 1, 0, &model, 1, 0, 5, 5, nullptr};
  RecognizerMatch first{&pair, 1, 0, &model, 1, 0, 0, 0, &second};
  std::vector<Line> lines;
  RecognizerDrawMatches(0, &first, 1, Record, &lines);
  ASSERT_EQ(lines.size(), 8u);
  for (const Line& l : lines) EXPECT_EQ(l.kind, 0);
}

TEST_F(DrawingTest, EmptyListReturnsThePassThroughValue) {
  std::vector<Line> lines;
  EXPECT_EQ(RecognizerDrawMatches(1234, nullptr, 0, Record, &lines), 1234);
  EXPECT_TRUE(lines.empty());
}

// The negative row tells truncation from flooring: -0.5 must become 0, where flooring would give
// -1.
TEST_F(DrawingTest, CoordinatesAreTruncatedTowardZero) {
  RecognizerModel model{};
  model.rows = model.cols = 1;
  RecognizerMatch match{nullptr, 0, 0, &model, 1, 0, -0.5f, 2.7f, nullptr};
  std::vector<Line> lines;
  RecognizerDrawMatches(0, &match, 1, Record, &lines);
  EXPECT_EQ(lines[0], (Line{2, 0, 3, 0, 0}));  // (-0.5, 2.7) -> (0, 2); (-0.5, 3.7) -> (0, 3)
}

TEST_F(DrawingTest, ImageFeaturesOfTheLastExtraction) {
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
  RecognizerAddModel(box, 1);  // training makes the engine ready
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  RecognizerRecognize(scene, 1);
  int keypoints = 0;
  for (const RecognizerFeature* f = RecognizerGetFeatureList(); f; f = f->next) ++keypoints;
  std::vector<Line> lines;
  RecognizerDrawImageFeatures(Record, &lines);
  ASSERT_FALSE(lines.empty());
  // Each feature contributes four sides and a tick, so the total is a multiple of five.
  EXPECT_EQ(lines.size() % 5, 0u);
  for (const Line& l : lines) EXPECT_EQ(l.kind, 1);
  // Freeing the per-image pool forgets them.
  RecognizerFreePool(POOL_IMAGE);
  lines.clear();
  RecognizerDrawImageFeatures(Record, &lines);
  EXPECT_TRUE(lines.empty());
  EXPECT_GT(keypoints, 0);
}

}  // namespace
}  // namespace orvo::recognizer
