// The editor's colour buttons (palette menu and camera pick), the selected behaviour's
// obstacle-avoidance settings, the radio sets' tab stops and the object buttons while the
// library holds another robot's index.
#include <algorithm>
#include <filesystem>

#include "app/colors/camera_color_pick.h"
#include "app/colors/color_menu.h"
#include "app/main_window/control_ids.h"
#include "behaviors/avoidance_settings_target.h"
#include "behaviors/behavior_types.h"
#include "behaviors/tests/behavior_set_fixture.h"

namespace orvo::behaviors::testing {
namespace {

namespace ids = app::ids;
using app::COLORREF;
using app::ColorRefOf;

class ScriptedMenu final : public app::ColorMenuPopup {
 public:
  std::optional<int> Track(const std::vector<app::ColorMenuItem>&, int x, int y) override {
    shownAt.emplace_back(x, y);
    return answer;
  }
  std::optional<int> answer;
  std::vector<std::pair<int, int>> shownAt;
};

class ColorButtonTest : public BehaviorSetTest {
 protected:
  ColorButtonTest()
      : pick([this] { return ++snapshots, snapshotComes; }, [this](const app::CDib24Bitmap&) { return clicked; }) {
    set.AttachColorChoice({&menu, &pick, [this] { ++rebuilds; }});
    controls.SetCheck(ids::kConditionSight, true);
    controls.SetCheck(ids::kSightColorRadio, true);
    controls.SetCheck(ids::kActionMove, true);
    controls.SetCheck(ids::kMoveDriveToward, true);
    set.UpdateConditionControls();
    set.UpdateActionControls();
    rebuilds = 0;  // the condition controls rebuild too; the tests count the buttons' own
  }

  ScriptedMenu menu;
  app::CameraColorPick pick;
  bool snapshotComes = true;
  COLORREF clicked = app::kColorNone;
  int snapshots = 0;
  int rebuilds = 0;
};

TEST_F(ColorButtonTest, SightColourFromTheMenu) {
  menu.answer = 8;  // the seventh colour: RGB(0, 51, 0)
  set.OnCommand(ids::kSightColor);
  EXPECT_EQ(static_cast<COLORREF>(controls.GetColor(ids::kSightColor)), ColorRefOf(0, 51, 0));
  EXPECT_EQ(rebuilds, 1);
  // The menu opens under the button (its left edge 36 pixels further left).
  EXPECT_EQ(menu.shownAt, (std::vector<std::pair<int, int>>{{417 - 36, 136}}));

  // Dismissed: the current colour stays and is returned; with no colour nothing is rebuilt.
  menu.answer.reset();
  EXPECT_EQ(set.PickBehaviorColor(set.SightColorButton()), ColorRefOf(0, 51, 0));
  controls.SetColor(ids::kSightColor, -1);
  set.OnCommand(ids::kSightColor);
  EXPECT_EQ(controls.GetColor(ids::kSightColor), -1);
  EXPECT_EQ(rebuilds, 1);
  set.StoreSelected();
  EXPECT_EQ(set.Behavior(0).SightColor, -1);
}

TEST_F(ColorButtonTest, MoveColourBecomesTheTarget) {
  controls.SetSelection(ids::kMoveObjectName, 0);
  set.OnSelectionChange(ids::kMoveObjectName);
  menu.answer = 217;  // white
  set.OnCommand(ids::kMoveColor);
  EXPECT_EQ(static_cast<COLORREF>(controls.GetColor(ids::kMoveColor)), ColorRefOf(255, 255, 255));
  EXPECT_EQ(controls.GetSelection(ids::kMoveObjectName), -1);
  ASSERT_EQ(controls.ItemCount(ids::kMoveStopUnits), 1);
  EXPECT_EQ(controls.ItemText(ids::kMoveStopUnits, 0), "% of screen");
  EXPECT_EQ(controls.GetSelection(ids::kMoveStopUnits), 0);
  EXPECT_EQ(rebuilds, 0);
  set.StoreSelected();
  EXPECT_EQ(static_cast<COLORREF>(set.Behavior(0).MoveTowardColor), ColorRefOf(255, 255, 255));
  EXPECT_EQ(set.Behavior(0).MoveTowardObjectName, "");
}

TEST_F(ColorButtonTest, ColourPickedFromTheCamera) {
  controls.SetColor(ids::kMoveColor, static_cast<int>(ColorRefOf(1, 2, 3)));
  menu.answer = 1;  // the camera item
  EXPECT_EQ(set.PickBehaviorColor(set.MoveColorButton()), app::kColorFromCamera);
  EXPECT_EQ(snapshots, 1);
  EXPECT_EQ(pick.WaitingButton(), &set.MoveColorButton());
  EXPECT_EQ(static_cast<COLORREF>(controls.GetColor(ids::kMoveColor)), ColorRefOf(1, 2, 3));

  // The snapshot arrives and the user clicks red.
  clicked = ColorRefOf(255, 0, 0);
  app::CDib24Bitmap frame;
  EXPECT_TRUE(pick.OnSnapshotTaken(frame));
  EXPECT_EQ(static_cast<COLORREF>(controls.GetColor(ids::kMoveColor)), ColorRefOf(255, 0, 0));
  EXPECT_EQ(controls.ItemText(ids::kMoveStopUnits, 0), "% of screen");
  EXPECT_EQ(pick.WaitingButton(), nullptr);
  EXPECT_FALSE(pick.OnSnapshotTaken(frame));  // the next snapshot is not the pick's

  // The sight button through the camera rebuilds the colour targets once the colour is there.
  set.OnCommand(ids::kSightColor);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_TRUE(pick.OnSnapshotTaken(frame));
  EXPECT_EQ(static_cast<COLORREF>(controls.GetColor(ids::kSightColor)), ColorRefOf(255, 0, 0));
  EXPECT_EQ(rebuilds, 1);

  // No snapshot will come: nothing waits.
  snapshotComes = false;
  set.OnCommand(ids::kSightColor);
  EXPECT_EQ(pick.WaitingButton(), nullptr);
}

TEST_F(ColorButtonTest, DisabledButtonsOpenNoMenu) {
  controls.SetCheck(ids::kSightColorRadio, false);
  controls.SetCheck(ids::kMoveDriveToward, false);
  controls.SetCheck(ids::kMoveFixed, true);
  set.UpdateConditionControls();
  set.UpdateActionControls();
  menu.answer = 8;
  set.OnCommand(ids::kSightColor);
  set.OnCommand(ids::kMoveColor);
  EXPECT_TRUE(menu.shownAt.empty());
}

class RecordingDetector final : public AvoidanceSettingsTarget {
 public:
  void UseColorMethod() override { calls.push_back("color"); }
  void UseIntensityMethod() override { calls.push_back("intensity"); }
  void SetTolerance(double tolerance) override { calls.push_back("tolerance " + std::to_string(tolerance)); }
  std::vector<std::string> calls;
};

TEST_F(BehaviorSetTest, SelectingABehaviourSetsItsObstacleAvoidance) {
  RecordingDetector detector;
  set.AttachAvoidanceTarget(&detector);
  set.Behavior(1).MotionAvoidObstacles = 1;
  set.Behavior(1).ObstacleAvoidanceMethod = 1;
  set.Behavior(1).ObstacleAvoidanceTolerance = 25;
  set.Behavior(2).MotionAvoidObstacles = 0;
  set.SelectBehavior(1);
  EXPECT_EQ(detector.calls, (std::vector<std::string>{"color", "tolerance " + std::to_string(2.5)}));
  set.SelectBehavior(2);
  EXPECT_EQ(detector.calls.size(), 2u);
}

TEST_F(BehaviorSetTest, RadioSetsWithNoneCheckedKeepATabStop) {
  CBehavior record;
  record.SoundLevel = -1;
  record.MoveType = 2;
  record.RecordType = -1;
  set.Behavior(1) = record;
  controls.ClearJournal();
  set.SelectBehavior(1);
  const std::vector<std::string>& journal = controls.Journal();
  const auto has = [&journal](const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
  };
  EXPECT_TRUE(has("SetTabStop 1119 1"));
  EXPECT_TRUE(has("SetTabStop " + std::to_string(ids::kRecordPhoto) + " 1"));
  EXPECT_FALSE(has("SetTabStop " + std::to_string(ids::kMoveRotateToward) + " 1"));
}

TEST_F(BehaviorSetTest, AnotherRobotsIndexLocksTheObjectButtons) {
  std::filesystem::create_directories(File("objects"));
  platform::testing::WriteFileText(File("objects/robot.ini"),
                                   "[ImageLibrary]\r\nEntryCount=1\r\nNewestFirst=1\r\n"
                                   "Entry0=mug|objects\\mug.bmp|1|s|0|Meters|5|p\r\n");
  ASSERT_TRUE(library.ReadIndex(File("objects/robot.ini"), true));
  controls.SetCheck(ids::kConditionSight, true);
  controls.SetCheck(ids::kSightObjectRadio, true);
  controls.ResetItems(ids::kObjectLibrary);
  controls.AddItem(ids::kObjectLibrary, "mug");
  controls.SetSelection(ids::kObjectLibrary, 0);
  const int buttons[] = {ids::kModifyObject, ids::kDeleteObject, ids::kAddObject, ids::kSnapshot};
  // This PC no longer controls the robot whose index it holds: nothing can change it.
  set.UpdateObjectButtons();
  for (int id : buttons) EXPECT_FALSE(controls.IsEnabled(id)) << id;
  // As the robot's controller: snapshot, modify and delete (adding needs local images) once
  // an object is selected.
  window.rcType = 2;
  controls.SetSelection(ids::kObjectLibrary, -1);
  set.OnSelectionChange(ids::kObjectLibrary);
  EXPECT_TRUE(controls.IsEnabled(ids::kSnapshot));
  EXPECT_FALSE(controls.IsEnabled(ids::kModifyObject));
  controls.SetSelection(ids::kObjectLibrary, 0);
  set.OnSelectionChange(ids::kObjectLibrary);
  EXPECT_TRUE(controls.IsEnabled(ids::kSnapshot));
  EXPECT_TRUE(controls.IsEnabled(ids::kModifyObject));
  EXPECT_TRUE(controls.IsEnabled(ids::kDeleteObject));
  EXPECT_FALSE(controls.IsEnabled(ids::kAddObject));
}

}  // namespace
}  // namespace orvo::behaviors::testing
