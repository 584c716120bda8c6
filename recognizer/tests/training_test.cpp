// Training: cropping to texture, new models, merged views and view lists.

#include <cmath>

#include <gtest/gtest.h>

#include "engine_images.h"
#include "engine_state.h"
#include "entry_points.h"
#include "library.h"
#include "training.h"

namespace orvo::recognizer {
namespace {

class TrainingTest : public testing::EngineTest {
 protected:
  static int ModelCount() {
    int n = 0;
    for (const RecognizerModel* m = RecognizerGetModelList(); m; m = m->next) ++n;
    return n;
  }
};

TEST_F(TrainingTest, CropKeepsTheTexturedBlockWithItsSlack) {
  // 30 x 30 mid grey with one bright 3 x 3 block at rows 12-14, columns 15-17. Shrunk by 3 it is
  // one bright pixel at (4, 5); its gradient is textured at (3, 5), (4, 4) and (4, 5) of the 9 x 9
  // gradient image, so the margins are 4 columns left, 3 right, 3 rows top, 4 bottom. Kept:
  // columns from 3*4 - 3 = 9, dropping 3*3 = 9 on the right; rows from 3*3 - 3 = 6, dropping
  // 3*4 - 9 = 3 at the bottom.
  RecognizerImage* image = testing::ConstantImage(30, 30, 16384, POOL_CALLER);
  for (int r = 12; r < 15; ++r) {
    for (int c = 15; c < 18; ++c) image->pixels[r][c] = 32640;
  }
  const auto crop = CropToTexture(*image);
  ASSERT_TRUE(crop.has_value());
  EXPECT_EQ(crop->firstRow, 6);
  EXPECT_EQ(crop->firstCol, 9);
  EXPECT_EQ(crop->rows, 21);
  EXPECT_EQ(crop->cols, 12);
  EXPECT_EQ(image->rows, 21);
  EXPECT_EQ(image->cols, 12);
  // The block moved to the top-left by (6, 9); everything else of the old image is mid grey.
  for (int r = 0; r < 30; ++r) {
    for (int c = 0; c < 64; ++c) {
      const bool bright = r >= 6 && r < 9 && c >= 6 && c < 9;
      ASSERT_EQ(image->pixels[r][c], bright ? 32640 : 16384) << r << "," << c;
    }
  }
}

TEST_F(TrainingTest, ImagesWithoutTextureAreNotCropped) {
  struct Case {
    const char* what;
    int rows;
    int cols;
    int contrast;  // of a bright pixel block in the middle
  };
  const Case cases[] = {
      {"uniform", 60, 60, 0},
      {"faint texture below a tenth of full scale", 60, 60, 3000},
      {"too small to shrink", 5, 5, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecognizerImage* image = testing::ConstantImage(c.rows, c.cols, 16384, POOL_CALLER);
    for (int r = c.rows / 2 - 1; r <= c.rows / 2 + 1; ++r) {
      for (int k = c.cols / 2 - 1; k <= c.cols / 2 + 1; ++k) image->pixels[r][k] += c.contrast;
    }
    EXPECT_FALSE(CropToTexture(*image).has_value());
    EXPECT_EQ(image->rows, c.rows);
  }
}

TEST_F(TrainingTest, UniformImageTrainsNothing) {
  RecognizerImage* grey = testing::ConstantImage(120, 160, 16384, POOL_LIBRARY);
  EXPECT_EQ(RecognizerAddModel(grey, 1), nullptr);
  EXPECT_EQ(RecognizerGetModelList(), nullptr);
  EXPECT_EQ(RecognizerGetFeatureList(), nullptr);
  EXPECT_EQ(Engine().libraryFeatureCount, 0);
}

TEST_F(TrainingTest, NewObjectsBecomeNewModels) {
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
  box->tag = 4;
  EXPECT_EQ(RecognizerAddModel(box, 1), nullptr);  // nothing to match against yet
  ASSERT_EQ(ModelCount(), 1);
  const RecognizerModel* first = RecognizerGetModelList();
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(first->tag, 4);
  EXPECT_EQ(first->rows, box->rows);  // the cropped size
  EXPECT_EQ(first->featureCount, Engine().libraryFeatureCount);
  EXPECT_GT(first->featureCount, 100);

  RecognizerImage* aero = testing::LoadEngineImage("images/aero1.jpg", POOL_LIBRARY);
  aero->tag = 5;
  RecognizerAddModel(aero, 1);
  ASSERT_EQ(ModelCount(), 2);
  const RecognizerModel* second = RecognizerGetModelList();
  EXPECT_EQ(second->id, 1);
  EXPECT_EQ(second->tag, 5);
  EXPECT_EQ(first->featureCount + second->featureCount, Engine().libraryFeatureCount);
  int counted = 0;
  for (const RecognizerFeature* f = RecognizerGetFeatureList(); f; f = f->next) {
    ++counted;
    ASSERT_TRUE(f->model == first || f->model == second);
  }
  EXPECT_EQ(counted, Engine().libraryFeatureCount);
  // The newest keypoints lead the library list.
  EXPECT_EQ(RecognizerGetFeatureList()->model, second);
}

TEST_F(TrainingTest, TrainingTheSameImageTwiceMergesAView) {
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  RecognizerAddModel(testing::CopyBlock(*box, 0, 0, box->rows, box->cols, POOL_LIBRARY), 1);
  const int firstCount = Engine().libraryFeatureCount;
  const RecognizerMatch* match =
      RecognizerAddModel(testing::CopyBlock(*box, 0, 0, box->rows, box->cols, POOL_LIBRARY), 1);
  ASSERT_NE(match, nullptr);
  EXPECT_LT(match->residual, 0.5);
  EXPECT_NEAR(std::hypot(match->m0, match->m1), 1.0, 1e-3);
  EXPECT_EQ(ModelCount(), 1);
  EXPECT_EQ(Engine().nextModelId, 1);
  const RecognizerModel* model = RecognizerGetModelList();
  EXPECT_EQ(model->featureCount, 2 * firstCount);
  EXPECT_EQ(Engine().libraryFeatureCount, 2 * firstCount);

  // The paired keypoints of the second copy joined their twins' view lists, oldest first, and
  // were mapped onto them.
  int joined = 0;
  for (const RecognizerPair* p = match->pairs; p; p = p->next) {
    const RecognizerFeature* k = p->imageFeature;
    const RecognizerFeature* twin = p->modelFeature;
    EXPECT_EQ(k->model, model);
    if (k->viewHead != k) {
      ++joined;
      EXPECT_EQ(k->viewHead, twin->viewHead);
      EXPECT_GE(ViewListLength(k), 2);
      EXPECT_LT(std::hypot(k->row - twin->row, k->col - twin->col), 1.0);
    }
  }
  EXPECT_GE(joined, match->pairCount * 9 / 10);
}

TEST_F(TrainingTest, DoublingIsSwitchedOffForOneCallOnly) {
  RecognizerAddModel(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 1);
  const int single = Engine().libraryFeatureCount;
  testing::ResetEngine();
  RecognizerAddModel(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 0);
  EXPECT_GT(Engine().libraryFeatureCount, single);
  EXPECT_TRUE(Engine().doubling);
}

TEST_F(TrainingTest, FreeingTheLibraryPoolEmptiesTheEngine) {
  RecognizerAddModel(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 1);
  ASSERT_TRUE(Engine().libraryReady);
  RecognizerFreePool(POOL_LIBRARY);
  EXPECT_EQ(RecognizerGetModelList(), nullptr);
  EXPECT_EQ(RecognizerGetFeatureList(), nullptr);
  EXPECT_EQ(Engine().treeRoot, nullptr);
  EXPECT_EQ(Engine().nextModelId, 0);
  EXPECT_FALSE(Engine().libraryReady);
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  EXPECT_EQ(RecognizerRecognize(scene, 0), nullptr);
  // And it trains again from scratch.
  RecognizerAddModel(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 1);
  EXPECT_EQ(RecognizerGetModelList()->id, 0);
  EXPECT_NE(RecognizerRecognize(scene, 0), nullptr);
}

}  // namespace
}  // namespace orvo::recognizer
