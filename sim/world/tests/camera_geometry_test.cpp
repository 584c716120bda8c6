// Rendered pictures against pinhole arithmetic: a poster's corners land on the predicted pixels,
// for the level vision camera and the tilted obstacle camera, and a turn moves the picture by the
// predicted number of columns.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include <gtest/gtest.h>

#include "picture_analysis.h"
#include "sim/world/world_file.h"
#include "sim/world/world_renderer.h"

namespace orvo::sim::world {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// A magenta room with box.png twice on its north wall: at the vision camera's height above
// x = 0, and low above x = 100 for the obstacle camera.
const char* const kRoom = R"(
[wall north]
from = 200, 200
to = -200, 200
height = 300
color = 255, 0, 255
[wall south]
from = -200, -200
to = 200, -200
height = 300
color = 255, 0, 255
[poster high]
image = box.png
wall = north
along = 200
bottom = 25
width = 40
[poster low]
image = box.png
wall = north
along = 100
bottom = 2
width = 20
)";

// box.png is grey; the walls, floor and ceiling are not.
bool PosterPixel(const std::uint8_t* p) {
  return std::abs(p[0] - p[1]) <= 1 && std::abs(p[1] - p[2]) <= 1;
}

class CameraGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto world = ParseWorld(kRoom, std::string(ORVO_TESTDATA_DIR) + "/images", error);
    ASSERT_TRUE(world) << error;
    m_world = std::make_unique<World>(std::move(*world));
    m_renderer = std::make_unique<WorldRenderer>(*m_world);
  }

  RgbImage Render(const PinholeCamera& camera, const Pose& pose) {
    RgbImage picture;
    m_renderer->Render(camera, pose, 0, RenderEffects{}, picture);
    return picture;
  }

  std::unique_ptr<World> m_world;
  std::unique_ptr<WorldRenderer> m_renderer;
};

struct View {
  const char* name;
  bool obstacleCamera;
  int width, height;
  Pose pose;
  std::size_t poster;
};

TEST_F(CameraGeometryTest, PosterCornersLandOnThePredictedPixels) {
  const View views[] = {
      {"vision, straight on, 1.5 m", false, 320, 240, {0, 40, 90 * kDeg}, 0},
      {"vision, 640x480, from the side", false, 640, 480, {-60, 60, 70 * kDeg}, 0},
      {"vision, 160x120, turned", false, 160, 120, {30, 20, 100 * kDeg}, 0},
      {"obstacle camera, tilted", true, 320, 240, {100, 145, 90 * kDeg}, 1},
      {"obstacle camera, tilted, from the side", true, 640, 480, {85, 150, 80 * kDeg}, 1},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    const PinholeCamera camera(view.obstacleCamera ? ObstacleCameraMount() : VisionCameraMount(),
                               view.width, view.height);
    const auto predicted =
        testing::ProjectedCorners(camera, view.pose, *m_world, m_world->posters[view.poster]);
    ASSERT_TRUE(predicted);
    const auto found =
        testing::RegionCorners(Render(camera, view.pose), *predicted, 4, PosterPixel);
    ASSERT_TRUE(found);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR((*found)[k].x, (*predicted)[k].x, 1.0);
      EXPECT_NEAR((*found)[k].y, (*predicted)[k].y, 1.0);
    }
  }
}

TEST_F(CameraGeometryTest, ATurnMovesThePictureByThePredictedColumns) {
  const PinholeCamera camera(VisionCameraMount(), 320, 240);
  const Pose before{0, 40, 90 * kDeg};
  const auto p0 = testing::ProjectedCorners(camera, before, *m_world, m_world->posters[0]);
  ASSERT_TRUE(p0);
  const auto foundBefore = testing::RegionCorners(Render(camera, before), *p0, 4, PosterPixel);
  ASSERT_TRUE(foundBefore);
  for (const double turn : {3.0, -5.0, 10.0}) {
    SCOPED_TRACE(turn);
    const Pose after{before.x, before.y, before.theta + turn * kDeg};
    const auto p1 = testing::ProjectedCorners(camera, after, *m_world, m_world->posters[0]);
    ASSERT_TRUE(p1);
    const auto foundAfter = testing::RegionCorners(Render(camera, after), *p1, 4, PosterPixel);
    ASSERT_TRUE(foundAfter);
    const double predictedShift = (*p1)[0].x - (*p0)[0].x;
    // A turn to the left moves the picture to the right: about f * tan(turn) columns.
    EXPECT_GT(predictedShift * turn, 0);
    EXPECT_NEAR((*foundAfter)[0].x - (*foundBefore)[0].x, predictedShift, 1.0);
    EXPECT_NEAR((*foundAfter)[1].x - (*foundBefore)[1].x, (*p1)[1].x - (*p0)[1].x, 1.0);
  }
}

TEST_F(CameraGeometryTest, SensorNoiseIsSeededPerFrameAndMotionBlurAverages) {
  const PinholeCamera camera(VisionCameraMount(), 160, 120);
  const Pose pose{0, 40, 90 * kDeg};
  const RgbImage clean = Render(camera, pose);
  RenderEffects noisy;
  noisy.noise = 6;
  noisy.seed = 3;
  RgbImage a, b, c;
  m_renderer->Render(camera, pose, 1, noisy, a);
  m_renderer->Render(camera, pose, 1, noisy, b);
  m_renderer->Render(camera, pose, 2, noisy, c);
  EXPECT_EQ(a.rgb, b.rgb);  // the same frame of the same seed
  EXPECT_NE(a.rgb, c.rgb);
  int largest = 0;
  double sum = 0;
  int counted = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const int d = int(a.rgb[i]) - int(clean.rgb[i]);
    largest = std::max(largest, std::abs(d));
    if (clean.rgb[i] >= 6 && clean.rgb[i] <= 249) {  // not clipped at black or white
      sum += d;
      ++counted;
    }
  }
  EXPECT_EQ(largest, 6);
  EXPECT_LT(std::abs(sum / counted), 0.1);

  // Blur: a picture between the two poses' pictures, and none while standing still.
  RenderEffects blur;
  blur.blurSteps = 4;
  const Pose turned{0, 40, 94 * kDeg};
  RgbImage still, moving;
  m_renderer->RenderMoving(camera, pose, pose, 0, blur, still);
  m_renderer->RenderMoving(camera, pose, turned, 0, blur, moving);
  EXPECT_EQ(still.rgb, clean.rgb);
  const RgbImage end = Render(camera, turned);
  EXPECT_NE(moving.rgb, end.rgb);
  EXPECT_NE(moving.rgb, clean.rgb);
  // The poster's left edge, sharp at either end, is smeared over the columns between.
  const auto p0 = testing::ProjectedCorners(camera, pose, *m_world, m_world->posters[0]);
  const auto p1 = testing::ProjectedCorners(camera, turned, *m_world, m_world->posters[0]);
  ASSERT_TRUE(p0 && p1);
  const int row = int(((*p0)[0].y + (*p0)[3].y) / 2);
  const int from = int((*p0)[0].x) - 1, to = int((*p1)[0].x) + 1;
  int mixed = 0;
  for (int x = from; x <= to; ++x) {
    const std::uint8_t* p = moving.Pixel(x, row);
    if (!PosterPixel(p) && !(p[0] > 150 && p[1] < 60 && p[2] > 150)) ++mixed;
  }
  EXPECT_GE(mixed, 3);
}

}  // namespace
}  // namespace orvo::sim::world
