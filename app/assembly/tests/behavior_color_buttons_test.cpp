// The behaviour editor's colour buttons: the colour menu under the button, the colour chosen
// in the button's control, the move target switched to the colour, and the camera item waiting
// for a snapshot frame in which the colour is clicked.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/assembly/behavior_color_buttons.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/behavior_set.h"

namespace orvo::app {
namespace {

// The menu as the user answers it: the command clicked (nullopt: dismissed), and where it opened.
class ScriptedColorMenu final : public ColorMenuPopup {
 public:
  std::optional<int> Track(const std::vector<ColorMenuItem>&, int x, int y) override {
    at = {x, y};
    return answer;
  }
  std::optional<int> answer;
  std::pair<int, int> at{};
};

class BehaviorColorButtonsTest : public ::testing::Test {
 protected:
  BehaviorColorButtonsTest()
      : m_host(MainWindowLayout()),
        m_behaviors(m_host, m_prompts, nullptr),
        m_pick([this] { return m_cameraRunning; }, [this](const CDib24Bitmap&) { return m_clicked; }),
        m_buttons(m_host, &m_menu, m_pick, &m_behaviors) {
    m_behaviors.FillEditorCombosAndStates();
    for (int id : {ids::kSightColor, ids::kMoveColor}) m_host.SetColor(id, -1);
  }

  // The move target is a colour: only "% of screen" as the stop unit.
  bool MoveTargetIsColor() const {
    return m_host.ItemCount(ids::kMoveStopUnits) == 1 && m_host.ItemText(ids::kMoveStopUnits, 0) == "% of screen";
  }

  testing::RecordingControlHost m_host;
  testing::ScriptedPrompts m_prompts;
  behaviors::CBehaviorSet m_behaviors;
  bool m_cameraRunning = true;
  COLORREF m_clicked = kColorNone;
  CameraColorPick m_pick;
  ScriptedColorMenu m_menu;
  BehaviorColorButtons m_buttons;
};

TEST_F(BehaviorColorButtonsTest, TheMenuOpensUnderTheButtonAndItsColourGoesIntoIt) {
  struct Case {
    int id;
    std::optional<int> command;
    COLORREF result;
    bool moveTarget;
  };
  const COLORREF first = CColorMenu::Items()[1].data;  // command 2, the first swatch
  const Case cases[] = {
      {ids::kSightColor, 2, first, false},
      {ids::kMoveColor, std::nullopt, kColorNone, false},  // dismissed: the colour stays (none)
      {ids::kMoveColor, 2, first, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_menu.answer = c.command;
    EXPECT_EQ(m_buttons.PickBehaviorColor(c.id), c.result);
    EXPECT_EQ(static_cast<COLORREF>(m_host.GetColor(c.id)), c.result);
    EXPECT_EQ(MoveTargetIsColor(), c.moveTarget);
    const ControlSpec* spec = FindControl(MainWindowLayout(), c.id);
    EXPECT_EQ(m_menu.at, std::make_pair(spec->rect.x, spec->rect.Bottom()));
  }
}

TEST_F(BehaviorColorButtonsTest, TheCameraItemWaitsForTheSnapshotAndItsClickedColour) {
  m_menu.answer = 1;
  EXPECT_EQ(m_buttons.PickBehaviorColor(ids::kMoveColor), kColorFromCamera);
  EXPECT_EQ(m_host.GetColor(ids::kMoveColor), -1);  // not changed until the frame comes
  ASSERT_NE(m_pick.WaitingButton(), nullptr);
  EXPECT_EQ(m_pick.WaitingButton()->Id(), ids::kMoveColor);
  m_clicked = ColorRefOf(255, 0, 0);
  EXPECT_TRUE(m_pick.OnSnapshotTaken(CDib24Bitmap(4, 4)));
  EXPECT_EQ(static_cast<COLORREF>(m_host.GetColor(ids::kMoveColor)), ColorRefOf(255, 0, 0));
  EXPECT_TRUE(MoveTargetIsColor());
  EXPECT_EQ(m_pick.WaitingButton(), nullptr);

  // Without a running camera nothing waits.
  m_cameraRunning = false;
  EXPECT_EQ(m_buttons.PickBehaviorColor(ids::kSightColor), kColorFromCamera);
  EXPECT_EQ(m_pick.WaitingButton(), nullptr);
}

}  // namespace
}  // namespace orvo::app
