// The feature view: circles from the feature lines, drawn on a copy of the image; the View
// Object window's size.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/object_dialogs/feature_view.h"
#include "app/object_dialogs/view_object_size.h"
#include "app/recognition/live_vision.h"
#include "app/recognition/tests/recording_progress.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

// One keypoint's five lines with the square's corners P0 = (x0, y0) and P2 = (x2, y2).
void AddKeypoint(CFeatureList& list, int x0, int y0, int x2, int y2) {
  list.Add(x0, y0, x2, y0);
  list.Add(x2, y0, x2, y2);
  list.Add(x2, y2, x0, y2);
  list.Add(x0, y2, x0, y0);
  list.Add((x0 + x2) / 2, (y0 + y2) / 2, x2, (y0 + y2) / 2);
}

bool IsMagenta(const CDib24Bitmap& image, int x, int y) {
  const std::uint8_t* p = image.TopRow(y) + x * 3;
  return p[0] == 255 && p[1] == 0 && p[2] == 255;
}

TEST(FeatureCircles, CentreAndRadiusFromOppositeCorners) {
  CFeatureList list(4);
  AddKeypoint(list, 10, 20, 20, 30);  // span 10: centre (15, 25), |d| = 14.14 -> 7
  AddKeypoint(list, 10, 20, 13, 20);  // odd span 3: centre 11, |d| = 3 -> 2
  AddKeypoint(list, 10, 10, 3, 0);    // negative odd spans: halves truncated toward zero
  AddKeypoint(list, 0, 0, 0, 0);      // a point: radius floor(0.5) = 0
  const std::vector<FeatureCircle> expected = {{15, 25, 7}, {11, 20, 2}, {7, 5, 6}, {0, 0, 0}};
  EXPECT_EQ(FeatureCircles(list.Lines()), expected);
}

TEST(FeatureCircles, APartialLastGroupIsLeftOut) {
  CFeatureList list(2);
  AddKeypoint(list, 10, 20, 20, 30);
  list.Add(1, 1, 5, 5);
  list.Add(5, 5, 9, 9);  // a group cut short after two lines (as a peer's packet may end)
  EXPECT_EQ(FeatureCircles(list.Lines()).size(), 1u);
  EXPECT_TRUE(FeatureCircles({FeatureLine{1, 1, 5, 5}}).empty());
}

TEST(FeatureCircles, DrawnOnACopyAndClippedToTheImage) {
  CDib24Bitmap image(40, 30);
  CFeatureList list(2);
  AddKeypoint(list, 10, 10, 20, 20);  // centre (15, 15), radius 7
  AddKeypoint(list, 30, 20, 50, 40);  // reaches past the right and bottom edges
  const CDib24Bitmap drawn = FeatureImage(image, list);
  EXPECT_EQ(image, CDib24Bitmap(40, 30));
  EXPECT_TRUE(IsMagenta(drawn, 22, 15));
  EXPECT_TRUE(IsMagenta(drawn, 8, 15));
  EXPECT_TRUE(IsMagenta(drawn, 15, 8));
  EXPECT_TRUE(IsMagenta(drawn, 15, 22));
  EXPECT_FALSE(IsMagenta(drawn, 15, 15));
  EXPECT_FALSE(IsMagenta(drawn, 0, 0));
}

TEST(FeatureCircles, TheRealEnginesFeaturesOfABox) {
  platform::testing::TempDir folder;
  testing::RecordingControlHost controls(MainWindowLayout());
  testing::ScriptedPrompts prompts;
  testing::RecordingProgressWindows progress;
  CLiveVision vision(LiveVisionEnvironment{controls, prompts, folder.Path() + "/", ENGINE_FOLDER, &progress, [] {},
                                           [] { return true; }, [] {}});
  ::mkdir(folder.File("objects").c_str(), 0755);
  vision.LoadEngineAndOpenCameras(true);
  const std::string box = std::string(ORVO_TESTDATA_DIR) + "/images/box.png";
  ASSERT_TRUE(vision.AddObjectFromFile(box, "box", 0, kCentimeters));
  CFeatureList features;
  std::string error;
  ASSERT_TRUE(vision.Recognition().GetObjectFeatures(0, &features, &error)) << error;
  ASSERT_FALSE(features.Lines().empty());

  CDib24Bitmap image;
  ASSERT_TRUE(vision.Library().ReadFullImage(*vision.Library().GetEntry(0), &image));
  const CDib24Bitmap before = image;
  const CDib24Bitmap drawn = FeatureImage(image, features);
  EXPECT_EQ(image, before);
  const std::vector<FeatureCircle> circles = FeatureCircles(features.Lines());
  EXPECT_EQ(circles.size(), features.Lines().size() / 5);
  // Every circle starts at (centre x + radius, centre y): magenta there when inside the image.
  int checked = 0;
  for (const FeatureCircle& c : circles) {
    if (c.cx + c.radius < image.Width() && c.cy >= 0 && c.cy < image.Height() && c.cx + c.radius >= 0) {
      EXPECT_TRUE(IsMagenta(drawn, c.cx + c.radius, c.cy));
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(ViewObjectWindowSize, ImagePlusFrameCappedAtTheScreen) {
  EXPECT_EQ(ViewObjectWindowSize(640, 480, 4, 4, 20, 640, 480), (WindowSize{640, 480}));
  EXPECT_EQ(ViewObjectWindowSize(100, 80, 4, 4, 20, 640, 480), (WindowSize{108, 108}));
  EXPECT_EQ(ViewObjectWindowSize(700, 80, 4, 4, 20, 640, 480), (WindowSize{640, 108}));
}

}  // namespace
}  // namespace orvo::app
