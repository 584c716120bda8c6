#include "pool.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "engine_images.h"
#include "entry_points.h"

namespace orvo::recognizer {
namespace {

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetEngine(); }
  void TearDown() override {
    SetPoolHeapLimitForTesting(-1);
    testing::ResetEngine();
  }
};

TEST_F(PoolTest, RequestsAreRoundedToEightAndCarvedDownwards) {
  auto* a = static_cast<std::uint8_t*>(PoolAlloc(POOL_CALLER, 1));
  EXPECT_EQ(PoolBlockCount(POOL_CALLER), 1u);
  EXPECT_EQ(PoolFreeBytes(POOL_CALLER), kPoolMinBlock - kPoolBlockHeader - 8);
  auto* b = static_cast<std::uint8_t*>(PoolAlloc(POOL_CALLER, 13));
  EXPECT_EQ(PoolFreeBytes(POOL_CALLER), kPoolMinBlock - kPoolBlockHeader - 8 - 16);
  EXPECT_EQ(a - b, 16);  // the second request lies just below the first
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
}

TEST_F(PoolTest, RequestThatDoesNotFitGetsAFreshBlock) {
  PoolAlloc(POOL_CALLER, 2000);
  EXPECT_EQ(PoolFreeBytes(POOL_CALLER), kPoolMinBlock - kPoolBlockHeader - 2000);
  PoolAlloc(POOL_CALLER, 48);  // does not fit in the 32 left
  EXPECT_EQ(PoolBlockCount(POOL_CALLER), 2u);
  EXPECT_EQ(PoolFreeBytes(POOL_CALLER), kPoolMinBlock - kPoolBlockHeader - 48);
  // A large request gets a block of exactly request + header bytes and leaves nothing over.
  PoolAlloc(POOL_CALLER, 100000);
  EXPECT_EQ(PoolBlockCount(POOL_CALLER), 3u);
  EXPECT_EQ(PoolFreeBytes(POOL_CALLER), 0u);
}

TEST_F(PoolTest, FreeingReleasesEveryBlockAndOnlyThatPool) {
  for (int i = 0; i < 10; ++i) PoolAlloc(POOL_CALLER, 1500);
  PoolAlloc(POOL_IMAGE, 8);
  EXPECT_EQ(PoolBlockCount(POOL_CALLER), 10u);
  RecognizerFreePool(POOL_CALLER);
  EXPECT_EQ(PoolBlockCount(POOL_CALLER), 0u);
  EXPECT_EQ(PoolFreeBytes(POOL_CALLER), 0u);
  EXPECT_EQ(PoolBlockCount(POOL_IMAGE), 1u);
}

// The per-frame pools keep their freed blocks for the next frame: a second frame of the same
// size takes nothing from the heap. The other pools give blocks back.
TEST_F(PoolTest, PerFramePoolsReuseTheirBlocks) {
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
  RecognizerAddModel(box, 1);
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  ASSERT_NE(RecognizerRecognize(scene, 0), nullptr);
  const size_t blocks = PoolBlockCount(POOL_IMAGE);
  RecognizerFreePool(POOL_IMAGE);
  EXPECT_EQ(PoolBlockCount(POOL_IMAGE), 0u);
  EXPECT_GE(PoolSpareCount(POOL_IMAGE), blocks);  // with those the training left
  SetPoolHeapLimitForTesting(0);  // nothing more from the heap
  EXPECT_NE(RecognizerRecognize(scene, 0), nullptr);
  SetPoolHeapLimitForTesting(-1);
  EXPECT_EQ(PoolBlockCount(POOL_IMAGE), blocks);

  PoolAlloc(POOL_TREE, 100);
  PoolFree(POOL_TREE);
  EXPECT_EQ(PoolSpareCount(POOL_TREE), 0u);
  PoolRelease(POOL_IMAGE);
  EXPECT_EQ(PoolSpareCount(POOL_IMAGE), 0u);
}

TEST_F(PoolTest, InvalidPoolsAreRefused) {
  EXPECT_EQ(RecognizerCreateImage(10, 10, -1), nullptr);
  EXPECT_EQ(RecognizerCreateImage(10, 10, 5), nullptr);
  RecognizerFreePool(-1);  // ignored
  RecognizerFreePool(99);
  EXPECT_THROW(PoolAlloc(7, 8), std::bad_alloc);
}

TEST_F(PoolTest, CreatedImagesHavePaddedContiguousRows) {
  struct Case {
    int rows;
    int cols;
    int stride;
  };
  for (const Case c : {Case{1, 1, 64}, Case{3, 64, 64}, Case{5, 65, 128}, Case{240, 320, 320}}) {
    RecognizerImage* image = RecognizerCreateImage(c.rows, c.cols, POOL_CALLER);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rows, c.rows);
    EXPECT_EQ(image->cols, c.cols);
    EXPECT_EQ(image->tag, 0);
    for (int r = 1; r < c.rows; ++r) EXPECT_EQ(image->pixels[r] - image->pixels[r - 1], c.stride);
  }
}

TEST_F(PoolTest, OversizedOrEmptyImagesAreRefused) {
  EXPECT_EQ(RecognizerCreateImage(0, 10, POOL_CALLER), nullptr);
  EXPECT_EQ(RecognizerCreateImage(10, -3, POOL_CALLER), nullptr);
  EXPECT_EQ(RecognizerCreateImage(8193, 10, POOL_CALLER), nullptr);
  EXPECT_EQ(RecognizerCreateImage(10, 1 << 30, POOL_CALLER), nullptr);
  EXPECT_NE(RecognizerCreateImage(8192, 1, POOL_CALLER), nullptr);
}

// Running out of memory must not end the process: the call fails, the per-image pool is
// released, and the engine works again once memory is available.
TEST_F(PoolTest, ExhaustedHeapFailsTheCallAndTheEngineRecovers) {
  SetPoolHeapLimitForTesting(1000);
  EXPECT_EQ(RecognizerCreateImage(100, 100, POOL_CALLER), nullptr);
  SetPoolHeapLimitForTesting(-1);

  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
  ASSERT_NE(box, nullptr);
  SetPoolHeapLimitForTesting(200000);  // enough to start, not to finish
  EXPECT_EQ(RecognizerAddModel(box, 1), nullptr);
  EXPECT_EQ(PoolBlockCount(POOL_IMAGE), 0u);
  EXPECT_EQ(RecognizerGetModelList(), nullptr);
  SetPoolHeapLimitForTesting(-1);

  box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
  RecognizerAddModel(box, 1);
  ASSERT_NE(RecognizerGetModelList(), nullptr);
  RecognizerImage* scene = testing::LoadEngineImage("images/box_in_scene.png", POOL_CALLER);
  SetPoolHeapLimitForTesting(300000);
  EXPECT_EQ(RecognizerRecognize(scene, 0), nullptr);
  EXPECT_EQ(PoolBlockCount(POOL_IMAGE), 0u);
  SetPoolHeapLimitForTesting(-1);
  EXPECT_NE(RecognizerRecognize(scene, 0), nullptr);
  RecognizerDrawImageFeatures(nullptr, nullptr);  // nothing dangling to draw
}

}  // namespace
}  // namespace orvo::recognizer
