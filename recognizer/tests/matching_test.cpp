// Training and recognition end to end on real images.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_images.h"
#include "engine_state.h"
#include "entry_points.h"
#include "image_files.h"
#include "training.h"

namespace orvo::recognizer {
namespace {

struct Point {
  double x;  // column
  double y;  // row
};

// Where a point of the original training image lands under a match: the model's frame starts
// at the crop the training made.
Point MapThroughMatch(const RecognizerMatch& m, const CropBox& crop, Point original) {
  const double row = original.y - crop.firstRow;
  const double col = original.x - crop.firstCol;
  return {m.m1 * row + m.m0 * col + m.ty, m.m0 * row - m.m1 * col + m.tx};
}

// The crop training will make of `image` (computed on a copy).
CropBox CropOf(const RecognizerImage& image) {
  RecognizerImage* copy = testing::CopyBlock(image, 0, 0, image.rows, image.cols, POOL_CALLER);
  const auto crop = CropToTexture(*copy);
  EXPECT_TRUE(crop.has_value());
  return crop.value_or(CropBox{0, 0, image.rows, image.cols});
}

int Count(const RecognizerMatch* m) {
  int n = 0;
  for (; m; m = m->next) ++n;
  return n;
}

class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetEngine();
    RecognizerSetSearchParams(400, 0.1f);  // as the program sets it
  }
  void TearDown() override { testing::ResetEngine(); }

  // Trains the image as the program does (no doubling); returns its crop.
  CropBox Train(RecognizerImage* image, int tag) {
    const CropBox crop = CropOf(*image);
    image->tag = tag;
    RecognizerAddModel(image, 1);
    return crop;
  }
};

TEST_F(RecognitionTest, BoxIsFoundInTheClutteredScene) {
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
  const CropBox crop = Train(box, 7);
  ASSERT_NE(RecognizerGetModelList(), nullptr);
  EXPECT_EQ(RecognizerGetModelList()->tag, 7);

  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  const RecognizerMatch* match = RecognizerRecognize(scene, 0);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(Count(match), 1);
  EXPECT_EQ(match->model->tag, 7);
  EXPECT_GE(match->pairCount, 20);

  // The box's corners in the scene, from a homography fitted on 75 inliers.
  const Point corners[4] = {{0, 0}, {323, 0}, {323, 222}, {0, 222}};
  const Point expected[4] = {{118.8, 160.9}, {284.2, 175.1}, {267.5, 297.9}, {89.6, 272.1}};
  const double diagonal = std::hypot(512.0, 384.0);
  for (int i = 0; i < 4; ++i) {
    const Point p = MapThroughMatch(*match, crop, corners[i]);
    EXPECT_LT(std::hypot(p.x - expected[i].x, p.y - expected[i].y), 0.05 * diagonal)
        << "corner " << i << " at " << p.x << "," << p.y;
  }
}

// The homography from graf1 to graf3 (a planar wall from two viewpoints).
struct Homography {
  double h[9];
  Point Map(Point p) const {
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
  }
};

Homography ReadHomography(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::istringstream data(s.substr(s.find("<data>") + 6));
  Homography h{};
  for (double& v : h.h) data >> v;
  return h;
}

TEST_F(RecognitionTest, GraffitiWallIsFoundAcrossViewpoints) {
  RecognizerImage* graf1 = testing::LoadEngineImage("images/graf1.png", POOL_LIBRARY);
  const CropBox crop = Train(graf1, 1);
  RecognizerImage* graf3 = testing::LoadEngineImage("images/graf3.png", POOL_CALLER);
  const RecognizerMatch* match = RecognizerRecognize(graf3, 0);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->model->tag, 1);

  // Every pair agrees with the true homography; the similarity pose maps the wall's centre close
  // to where the homography puts it (the view is foreshortened, so a similarity is approximate).
  const Homography h = ReadHomography(testsupport::TestDataPath("images/H1to3p.xml"));
  int agreeing = 0;
  for (const RecognizerPair* p = match->pairs; p; p = p->next) {
    const Point model{p->modelFeature->col + crop.firstCol, p->modelFeature->row + crop.firstRow};
    const Point truth = h.Map(model);
    agreeing += std::hypot(truth.x - p->imageFeature->col, truth.y - p->imageFeature->row) < 8.0;
  }
  EXPECT_GE(agreeing, 0.9 * match->pairCount) << agreeing << " of " << match->pairCount;
  const Point centre = MapThroughMatch(*match, crop, {400, 320});
  const Point truth = h.Map({400, 320});
  EXPECT_LT(std::hypot(centre.x - truth.x, centre.y - truth.y), 0.05 * std::hypot(800.0, 640.0));
}

TEST_F(RecognitionTest, UnrelatedImagesAreNotRecognised) {
  Train(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 0);
  Train(testing::LoadEngineImage("images/graf1.png", POOL_LIBRARY), 1);
  for (const char* file : {"images/aero1.jpg", "images/Blender_Suzanne1.jpg"}) {
    SCOPED_TRACE(file);
    RecognizerImage* image = testing::LoadEngineImage(file, POOL_CALLER);
    EXPECT_EQ(RecognizerRecognize(image, 0), nullptr);
    RecognizerFreePool(POOL_CALLER);
  }
}

TEST_F(RecognitionTest, FeaturesOnlyExtractsWithoutMatching) {
  Train(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 0);
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  EXPECT_EQ(RecognizerRecognize(scene, 1), nullptr);
  EXPECT_GT(Engine().imageFeatureCount, 500);
  EXPECT_FALSE(Engine().featuresOnly);
  EXPECT_NE(RecognizerRecognize(scene, 0), nullptr);  // the flag held for one call only
}

TEST_F(RecognitionTest, SeveralObjectsInOneLibrary) {
  RecognizerImage* aero = testing::LoadEngineImage("images/aero1.jpg", POOL_CALLER);
  Train(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 0);
  Train(testing::CopyBlock(*aero, 100, 150, 220, 260, POOL_LIBRARY), 1);
  Train(testing::LoadEngineImage("images/graf1.png", POOL_LIBRARY), 2);
  int models = 0;
  for (const RecognizerModel* m = RecognizerGetModelList(); m; m = m->next) {
    EXPECT_EQ(m->id, 2 - models);  // newest first
    ++models;
  }
  EXPECT_EQ(models, 3);
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  const RecognizerMatch* match = RecognizerRecognize(scene, 0);
  ASSERT_EQ(Count(match), 1);
  EXPECT_EQ(match->model->tag, 0);
  const RecognizerMatch* aeroMatch = RecognizerRecognize(aero, 0);
  ASSERT_NE(aeroMatch, nullptr);
  EXPECT_EQ(aeroMatch->model->tag, 1);
}

// Exact similarity warps of real images: the recovered pose is the warp, to within 2 % in scale,
// 1 degree in angle and 1 % of the object's size (plus a pixel) in translation. Measured on the
// table below: at most 1.0 % in scale, 0.52 degrees and 2.0 pixels.
struct WarpCase {
  const char* file;
  int row, col, rows, cols;  // the part of the file used as the object (rows 0: all)
  double angleDegrees;
  double scale;
};

void PrintTo(const WarpCase& c, std::ostream* os) {
  *os << c.file << " turned " << c.angleDegrees << " scaled " << c.scale;
}

class WarpTest : public RecognitionTest, public ::testing::WithParamInterface<WarpCase> {};

TEST_P(WarpTest, RecoveredPoseIsTheWarp) {
  const WarpCase& c = GetParam();
  RecognizerImage* file = testing::LoadEngineImage(c.file, POOL_CALLER);
  RecognizerImage* object = c.rows ? testing::CopyBlock(*file, c.row, c.col, c.rows, c.cols,
                                                        POOL_LIBRARY)
                                   : testing::CopyBlock(*file, 0, 0, file->rows, file->cols,
                                                        POOL_LIBRARY);
  const int rows = object->rows;
  const int cols = object->cols;
  RecognizerImage* original = testing::CopyBlock(*object, 0, 0, rows, cols, POOL_CALLER);
  const CropBox crop = Train(object, 3);
  ASSERT_NE(RecognizerGetModelList(), nullptr);

  // The warp, placed so the whole object lies on the canvas with a margin.
  const double a = c.angleDegrees * M_PI / 180.0;
  const double m0 = c.scale * std::cos(a);
  const double m1 = c.scale * std::sin(a);
  double minRow = 1e9, maxRow = -1e9, minCol = 1e9, maxCol = -1e9;
  for (const Point p : {Point{0, 0}, Point{double(cols), 0}, Point{double(cols), double(rows)},
                        Point{0, double(rows)}}) {
    const double r = m0 * p.y - m1 * p.x;
    const double k = m1 * p.y + m0 * p.x;
    minRow = std::min(minRow, r), maxRow = std::max(maxRow, r);
    minCol = std::min(minCol, k), maxCol = std::max(maxCol, k);
  }
  const double tx = 30 - minRow;
  const double ty = 30 - minCol;
  RecognizerImage* scene =
      testing::WarpSimilarity(*original, static_cast<int>(maxRow - minRow) + 60,
                              static_cast<int>(maxCol - minCol) + 60, m0, m1, tx, ty, POOL_CALLER);
  const RecognizerMatch* match = RecognizerRecognize(scene, 0);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->model->tag, 3);

  const double scale = std::hypot(match->m0, match->m1);
  const double angle = std::remainder(std::atan2(match->m1, match->m0) - a, 2 * M_PI);
  EXPECT_NEAR(scale / c.scale, 1.0, 0.02);
  EXPECT_NEAR(angle * 180 / M_PI, 0.0, 1.0);
  // Translation: where the crop's origin lands, within 1 % of the object's size on the canvas.
  const double row = m0 * crop.firstRow - m1 * crop.firstCol + tx;
  const double col = m1 * crop.firstRow + m0 * crop.firstCol + ty;
  const double size = c.scale * std::max(rows, cols);
  EXPECT_NEAR(match->tx, row, 0.01 * size + 1.0);
  EXPECT_NEAR(match->ty, col, 0.01 * size + 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    RealImages, WarpTest,
    ::testing::Values(WarpCase{"images/box.png", 0, 0, 0, 0, 0, 1.0},
                      WarpCase{"images/box.png", 0, 0, 0, 0, 30, 1.0},
                      WarpCase{"images/box.png", 0, 0, 0, 0, 90, 0.5},
                      WarpCase{"images/box.png", 0, 0, 0, 0, 180, 2.0},
                      WarpCase{"images/aero1.jpg", 120, 170, 240, 300, 45, 1.5},
                      WarpCase{"images/aero1.jpg", 120, 170, 240, 300, 135, 0.7},
                      WarpCase{"images/Blender_Suzanne1.jpg", 60, 120, 360, 400, 60, 1.0},
                      WarpCase{"images/Blender_Suzanne1.jpg", 60, 120, 360, 400, 170, 0.6}));

}  // namespace
}  // namespace orvo::recognizer
