// The obstacle detector's decisions on synthetic floors: uniform, textured in the corridor,
// left of it and in it, across the bottom half; frame sizes 80 x 60 to 320 x 240; the method
// switch; frames that are too small; size changes; the drawn profiles.
#include <cstdint>
#include <random>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "vision/obstacle_detector.h"
#include "vision/testing/synthetic_frame.h"

namespace orvo::vision {
namespace {

using testing::Bgr;
using testing::SyntheticFrame;

constexpr Bgr kFloor = {90, 110, 120};

// Random hue at a constant (R + G + B) / 3: texture that only the colour channels see.
void ChromaTexture(SyntheticFrame& frame, int x0, int y0, int x1, int y1, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> offset(-90, 90);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int d = offset(random);
      frame.Set(x, y, {128, static_cast<std::uint8_t>(128 - d), static_cast<std::uint8_t>(128 + d)});
    }
  }
}

enum class Scene { kUniform, kCentre, kLeftAndMiddle, kRight, kBottomHalf };

SyntheticFrame Make(Scene scene, int w, int h) {
  SyntheticFrame frame(w, h, kFloor);
  const int bottom = h - h / 5;  // the lowest fifth of the picture
  switch (scene) {
    case Scene::kUniform: break;
    case Scene::kCentre: frame.Texture(w * 4 / 10, bottom, w * 6 / 10, h, 7); break;
    case Scene::kLeftAndMiddle: frame.Texture(0, bottom, w * 6 / 10, h, 8); break;
    case Scene::kRight: frame.Texture(w * 95 / 100, bottom, w, h, 9); break;
    case Scene::kBottomHalf: frame.Texture(0, h / 2, w, h, 10); break;
  }
  return frame;
}

struct Expectation {
  Scene scene;
  const char* word;
  double speed, turn;
};
const Expectation kDecisions[] = {
    {Scene::kUniform, "FORWARD", 15.0, 0.0},
    {Scene::kCentre, "LEFT", 0.0, 30.0},       // equal free sides go left
    {Scene::kLeftAndMiddle, "RIGHT", 0.0, -30.0},
    {Scene::kRight, "FORWARD", 15.0, 0.0},     // a tie of the middle and a side goes forward
    {Scene::kBottomHalf, "SPIN", 0.0, -15.0},
};

TEST(ObstacleDetectorTest, DecisionTableAcrossFrameSizes) {
  for (auto [w, h] : {std::pair{80, 60}, {160, 120}, {320, 240}, {100, 75}}) {
    for (const Expectation& e : kDecisions) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " expecting " << e.word);
      ObstacleDetector detector;
      SyntheticFrame frame = Make(e.scene, w, h);
      FrameView view = frame.View();
      detector.ProcessFrame(&view, false);
      double speed = -1, turn = -1;
      EXPECT_EQ(detector.GetSteering(&speed, &turn), std::string(e.word) != "FORWARD");
      EXPECT_EQ(detector.GetSteeringWord(), e.word);
      EXPECT_EQ(speed, e.speed);
      EXPECT_EQ(turn, e.turn);
    }
  }
}

TEST(ObstacleDetectorTest, StartsForwardAndOneDetectorServesTheProcess) {
  ObstacleDetector detector;
  double speed = -1, turn = -1;
  EXPECT_FALSE(detector.GetSteering(&speed, &turn));
  EXPECT_EQ(speed, 0.0);
  EXPECT_EQ(turn, 0.0);
  EXPECT_FALSE(detector.IsAvoidanceEnabled());
  EXPECT_EQ(detector.GetTolerance(), 5.0);
  double j0, j1, k0, k1;
  detector.GetCalibration(&j0, &j1, &k0, &k1);
  EXPECT_EQ(j0, 0.265625);
  EXPECT_EQ(j1, 0.140625);
  EXPECT_EQ(k0, 0.71875);
  EXPECT_EQ(k1, 0.890625);
  EXPECT_EQ(ObstacleDetector::Instance(), ObstacleDetector::Instance());
}

TEST(ObstacleDetectorTest, TheColourMethodSeesHueTextureTheIntensityMethodDoesNot) {
  ObstacleDetector detector;
  SyntheticFrame frame(160, 120, {128, 128, 128});
  ChromaTexture(frame, 64, 96, 96, 120, 3);
  FrameView view = frame.View();
  double speed, turn;
  detector.UseIntensityMethod();
  detector.ProcessFrame(&view, false);
  EXPECT_EQ(detector.GetSteeringWord(), "FORWARD");
  detector.UseColorMethod();
  detector.ProcessFrame(&view, false);
  EXPECT_EQ(detector.GetSteeringWord(), "LEFT");
  EXPECT_TRUE(detector.GetSteering(&speed, &turn));
  // A tolerance above the texture's contrast lets it pass.
  detector.SetTolerance(1e9);
  detector.ProcessFrame(&view, false);
  EXPECT_EQ(detector.GetSteeringWord(), "FORWARD");
}

TEST(ObstacleDetectorTest, CalibrationMovesTheCorridor) {
  // Texture at the left edge of the picture: a side obstacle with the default corridor; in the
  // corridor once the corridor is moved to the left edge, where no left part remains free of
  // it, so the robot turns left.
  ObstacleDetector detector;
  SyntheticFrame frame(160, 120, kFloor);
  frame.Texture(0, 96, 12, 120, 4);
  FrameView view = frame.View();
  detector.ProcessFrame(&view, false);
  EXPECT_EQ(detector.GetSteeringWord(), "FORWARD");  // middle free, as far as the right side
  detector.SetCalibration(0.0, 0.0, 0.3, 0.3);
  detector.ProcessFrame(&view, false);
  EXPECT_EQ(detector.GetSteeringWord(), "LEFT");
}

TEST(ObstacleDetectorTest, FramesTooSmallOrMissingKeepTheLastSteering) {
  ObstacleDetector detector;
  SyntheticFrame textured = Make(Scene::kCentre, 160, 120);
  FrameView view = textured.View();
  detector.ProcessFrame(&view, false);
  ASSERT_EQ(detector.GetSteeringWord(), "LEFT");
  for (auto [w, h] : {std::pair{160, 1}, {8, 120}, {1, 1}, {160, 8}}) {
    SyntheticFrame small(w, h, kFloor);
    FrameView smallView = small.View();
    detector.ProcessFrame(&smallView, true);
    EXPECT_EQ(detector.GetSteeringWord(), "LEFT") << w << "x" << h;
    EXPECT_EQ(small.Get(0, 0).r, kFloor.r);  // nothing drawn
  }
  detector.ProcessFrame(nullptr, true);
  FrameView empty;
  detector.ProcessFrame(&empty, true);
  EXPECT_EQ(detector.GetSteeringWord(), "LEFT");
  EXPECT_EQ(detector.FrameWidth(), 160);
}

TEST(ObstacleDetectorTest, ASizeChangeRecreatesTheWorkingImages) {
  ObstacleDetector detector;
  for (auto [w, h, scene, word] : {std::tuple{160, 120, Scene::kCentre, "LEFT"},
                                   {320, 240, Scene::kUniform, "FORWARD"},
                                   {80, 60, Scene::kBottomHalf, "SPIN"},
                                   {80, 60, Scene::kLeftAndMiddle, "RIGHT"},
                                   {162, 121, Scene::kCentre, "LEFT"}}) {
    SyntheticFrame frame = Make(scene, w, h);
    FrameView view = frame.View();
    detector.ProcessFrame(&view, false);
    EXPECT_EQ(detector.GetSteeringWord(), word) << w << "x" << h;
    EXPECT_EQ(detector.FrameWidth(), w);
    ASSERT_NE(detector.RangeProfile(0), nullptr);
  }
}

TEST(ObstacleDetectorTest, ProfilesAreDrawnIntoTheFrameAndPaddingIsLeftAlone) {
  ObstacleDetector detector;
  const int w = 150, h = 100;  // 450 bytes a row, padded to 452
  SyntheticFrame frame = Make(Scene::kCentre, w, h);
  frame.FillPadding(0xAB);
  SyntheticFrame original = frame;
  FrameView view = frame.View();
  detector.ProcessFrame(&view, true);
  const int* profile = detector.RangeProfile(0);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(detector.RangeProfile(4), nullptr);  // never enabled
  for (int x = 0; x < w; ++x) {
    if (profile[x] == 0) continue;
    // One red pixel per column at the range from the bottom; a free column on the top row.
    const int y = h - profile[x];
    const Bgr drawn = frame.Get(x, y);
    EXPECT_EQ(drawn.r, 255) << x;
    EXPECT_EQ(drawn.g, 0);
    EXPECT_EQ(drawn.b, 0);
  }
  EXPECT_EQ(profile[0], h);
  EXPECT_LT(profile[w / 2], 10);
  // Nothing else changed, the padding included.
  int changed = 0;
  for (std::size_t i = 0; i < frame.Bytes().size(); ++i) {
    changed += frame.Bytes()[i] != original.Bytes()[i] ? 1 : 0;
  }
  EXPECT_LE(changed, 3 * w);
  for (int row = 0; row < h; ++row) {
    EXPECT_EQ(frame.Bytes()[row * frame.Stride() + 450], 0xAB);
    EXPECT_EQ(frame.Bytes()[row * frame.Stride() + 451], 0xAB);
  }

  // The colour method draws its three channels in the order 0 (red), 5 (green), 4 (blue):
  // where the profiles coincide, blue is on top.
  detector.UseColorMethod();
  SyntheticFrame uniform(w, h, kFloor);
  FrameView uniformView = uniform.View();
  detector.ProcessFrame(&uniformView, true);
  const Bgr top = uniform.Get(10, 0);
  EXPECT_EQ(top.r, 0);
  EXPECT_EQ(top.g, 0);
  EXPECT_EQ(top.b, 255);
}

}  // namespace
}  // namespace orvo::vision
