// Colour choosing: the colour menu's items and answers, the Choose Color dialog's clicks, and
// picking a colour from a camera frame for a waiting button.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/colors/camera_color_pick.h"
#include "app/colors/choose_color_dlg.h"
#include "app/colors/color_menu.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"

namespace orvo::app {
namespace {

using testing::RecordingControlHost;

// Answers at once with the preset command and keeps the point and item count of the last call, so
// a test can check what CColorMenu::Track passed on.
class ScriptedPopup final : public ColorMenuPopup {
 public:
  std::optional<int> Track(const std::vector<ColorMenuItem>& items, int x, int y) override {
    shownAt = {x, y};
    itemCount = static_cast<int>(items.size());
    return answer;
  }
  std::optional<int> answer;
  std::pair<int, int> shownAt;
  int itemCount = 0;
};

TEST(ColorMenu, ItemsInColumnsOfTwentyFour) {
  const std::vector<ColorMenuItem>& items = CColorMenu::Items();
  ASSERT_EQ(items.size(), 217u);
  struct Case {
    std::size_t index;
    int command;
    COLORREF data;
    bool newColumn;
  };
  // The colour at index i has k = i - 1, and its levels are k / 36 for red, k / 6 % 6 for green
  // and k % 6 for blue. Index 25 is k = 24: levels 0, 4 and 0, so green 204, and 24 % 24 == 0
  // starts a column.
  const Case cases[] = {
      {0, 1, kColorFromCamera, false},
      {1, 2, ColorRefOf(0, 0, 0), true},
      {2, 3, ColorRefOf(0, 0, 51), false},
      {6, 7, ColorRefOf(0, 0, 255), false},
      {7, 8, ColorRefOf(0, 51, 0), false},
      {24, 25, ColorRefOf(0, 153, 255), false},
      {25, 26, ColorRefOf(0, 204, 0), true},
      {37, 38, ColorRefOf(1 * 51, 0, 0), false},
      {216, 217, ColorRefOf(255, 255, 255), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items[c.index].command, c.command) << c.index;
    EXPECT_EQ(items[c.index].data, c.data) << c.index;
    EXPECT_EQ(items[c.index].newColumn, c.newColumn) << c.index;
  }
  EXPECT_EQ(ColorRefOf(255, 255, 255), 0x00FFFFFFu);
  // Red sits in the lowest byte, so the hex digits read blue, green, red.
  EXPECT_EQ(ColorRefOf(0x12, 0x34, 0x56), 0x00563412u);
  int columns = 0;
  // 216 / 24 gives nine; the camera item is not flagged and so adds none.
  for (const ColorMenuItem& item : items) columns += item.newColumn ? 1 : 0;
  EXPECT_EQ(columns, 9);
}

TEST(ColorMenu, TrackAnswers) {
  ScriptedPopup popup;
  struct Case {
    std::optional<int> command;
    COLORREF current;
    COLORREF expected;
  };
  // Command 400 lies past the 217 items, so the current colour comes back just as for a dismissed
  // menu.
  const Case cases[] = {
      {std::nullopt, ColorRefOf(1, 2, 3), ColorRefOf(1, 2, 3)},
      {std::nullopt, kColorNone, kColorNone},
      {1, kColorNone, kColorFromCamera},
      {2, kColorNone, ColorRefOf(0, 0, 0)},
      {217, kColorNone, ColorRefOf(255, 255, 255)},
      {400, ColorRefOf(9, 9, 9), ColorRefOf(9, 9, 9)},
  };
  for (const Case& c : cases) {
    popup.answer = c.command;
    EXPECT_EQ(CColorMenu::Track(popup, 100, 50, c.current), c.expected);
  }
  // 100 - 36 = 64 across, with y passed on unchanged. The popup holds the last call only, but each
  // case used the same point.
  EXPECT_EQ(popup.shownAt, (std::pair<int, int>{64, 50}));
  EXPECT_EQ(popup.itemCount, 217);
  EXPECT_EQ(ToRgbValue(ColorRefOf(0x12, 0x34, 0x56)), 0x123456);
  EXPECT_EQ(ToRgbValue(kColorNone), -1);
  EXPECT_EQ(ToRgbValue(kColorFromCamera), -1);
}

// 4 x 3 pixels, written bottom-up by hand: red 10x + 100y, green 7(x + y), blue 255 - 20x
// (x the column, y the row from the top), so a flipped row or swapped red and blue shows.
CDib24Bitmap AsymmetricImage() {
  CDib24Bitmap image(4, 3);
  for (int y = 0; y < 3; ++y) {
    // The top row, y = 0, goes to the third stored row and y = 2 to the first.
    std::uint8_t* row = image.Bits() + static_cast<std::size_t>(2 - y) * image.RowBytes();
    for (int x = 0; x < 4; ++x) {
      // The formulas stay within a byte: blue is lowest at x = 3 with 195, and red is highest at
      // (3, 2) with 230.
      row[x * 3 + 0] = static_cast<std::uint8_t>(255 - 20 * x);
      row[x * 3 + 1] = static_cast<std::uint8_t>(7 * (x + y));
      row[x * 3 + 2] = static_cast<std::uint8_t>(10 * x + 100 * y);
    }
  }
  return image;
}

TEST(ChooseColorDlg, ClickAveragesTheBlockInsideTheImage) {
  const CDib24Bitmap image = AsymmetricImage();
  struct Case {
    int x, y;
    COLORREF expected;  // kColorNone: the click is ignored
  };
  // At (0, 0) the reds 0, 10, 100 and 110 add up to 220, and 220 / 4 = 55. At (2, 0) the greens
  // add up to 105, and 105 / 6 truncates to 17.
  const Case cases[] = {
      {0, 0, ColorRefOf(55, 7, 245)},     // corner: 4 pixels
      {2, 0, ColorRefOf(70, 17, 215)},    // top edge: 6 pixels
      {1, 1, ColorRefOf(110, 14, 235)},   // inside: 9 pixels
      {3, 2, ColorRefOf(175, 28, 205)},   // bottom-right corner
      {4, 0, kColorNone},
      {-1, 1, kColorNone},
      {0, 3, kColorNone},
  };
  for (const Case& c : cases) {
    // A new frame and dialog for each case, so that no colour or end result carries over from the
    // click before.
    RecordingControlHost frame(DialogTable{});
    CChooseColorDlg dialog(frame, image);
    dialog.OnInitDialog();
    EXPECT_EQ(frame.Title(), "Choose Color");
    EXPECT_EQ(dialog.ImageRect(), (Rect{0, 0, 4, 3}));
    dialog.OnLButtonDown(c.x, c.y);
    EXPECT_EQ(dialog.Color(), c.expected) << c.x << "," << c.y;
    // An ignored click must also leave the dialog open, which shows as an empty end result.
    EXPECT_EQ(frame.EndResult(), c.expected == kColorNone ? std::nullopt : std::optional<int>(1));
  }
}

// A camera frame of eight vertical bars, as the synthetic camera's "bars" pattern draws them.
CDib24Bitmap BarsFrame(int width, int height) {
  static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  CDib24Bitmap frame(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division picks the bar: at width 320 each is 40 pixels wide, x = 220 gives 1760 /
      // 320 = 5, and the last column, 319, gives 7.
      const int* rgb = bars[x * 8 / width];
      std::uint8_t* p = frame.TopRow(y) + x * 3;
      // The table holds red, green, blue while the pixel bytes run blue, green, red, hence the
      // reversed indices.
      p[0] = static_cast<std::uint8_t>(rgb[2]);
      p[1] = static_cast<std::uint8_t>(rgb[1]);
      p[2] = static_cast<std::uint8_t>(rgb[0]);
    }
  }
  return frame;
}

// Joins the pick to the real dialog logic on a recording frame. Both callbacks capture this and
// read the members when they are called, so a test can set the camera state or the click after
// construction.
class CameraColorPickTest : public ::testing::Test {
 protected:
  CameraColorPickTest()
      : m_pick([this] { return RequestSnapshot(); },
               [this](const CDib24Bitmap& frame) {
                 RecordingControlHost window(DialogTable{});
                 CChooseColorDlg dialog(window, frame);
                 dialog.OnInitDialog();
                 // Without a click the dialog never ends, and the empty end result below gives
                 // kColorNone, as a cancelled dialog does.
                 if (m_click) dialog.OnLButtonDown(m_click->first, m_click->second);
                 return window.EndResult() == 1 ? dialog.Color() : kColorNone;
               }) {
    m_pick.SetColorChosenHandler([this](CColorButton& button) { m_chosen.push_back(button.Id()); });
  }

  // The main window's snapshot command, as far as the pick sees it.
  bool RequestSnapshot() {
    // Counted before the camera check, so refused requests count too.
    ++m_requests;
    if (!m_camera) {
      m_prompts.Notify("No camera present.");
      return false;
    }
    // Running behaviours refuse the snapshot without a notice, unlike a missing camera.
    return !m_behaviorsRunning;
  }

  bool m_camera = true;
  bool m_behaviorsRunning = false;
  int m_requests = 0;
  std::optional<std::pair<int, int>> m_click;
  std::vector<int> m_chosen;
  testing::ScriptedPrompts m_prompts;
  CameraColorPick m_pick;
  CColorButton m_sight{1012};
};

TEST_F(CameraColorPickTest, AClickOnABarGivesItsColourToTheWaitingButton) {
  std::vector<COLORREF> shown;
  m_sight.SetChangeHandler([&](COLORREF c) { shown.push_back(c); });
  m_pick.Start(m_sight);
  EXPECT_EQ(m_requests, 1);
  EXPECT_EQ(m_pick.WaitingButton(), &m_sight);
  // x = 220 lies in the middle of the bar's columns 200 to 239, so the averaged 3 x 3 block is
  // pure red.
  m_click = std::pair{5 * 40 + 20, 100};  // the red bar (sixth of eight on 320 pixels)
  EXPECT_TRUE(m_pick.OnSnapshotTaken(BarsFrame(320, 240)));
  EXPECT_EQ(m_sight.Color(), ColorRefOf(255, 0, 0));
  // Exactly one entry: the button is given its colour once, with a single repaint.
  EXPECT_EQ(shown, std::vector<COLORREF>{ColorRefOf(255, 0, 0)});
  EXPECT_EQ(m_chosen, std::vector<int>{1012});
  EXPECT_EQ(m_pick.WaitingButton(), nullptr);
  // The next snapshot is not the pick's.
  EXPECT_FALSE(m_pick.OnSnapshotTaken(BarsFrame(320, 240)));
}

TEST_F(CameraColorPickTest, ACancelledDialogLeavesTheColourAndStopsWaiting) {
  m_sight.SetColor(ColorRefOf(1, 2, 3));
  m_pick.Start(m_sight);
  m_click = std::pair{400, 10};  // outside the frame: no colour, the dialog is closed
  // Still true: the frame was used for the waiting button, even though no colour came of it.
  EXPECT_TRUE(m_pick.OnSnapshotTaken(BarsFrame(320, 240)));
  EXPECT_EQ(m_sight.Color(), ColorRefOf(1, 2, 3));
  EXPECT_TRUE(m_chosen.empty());
  EXPECT_EQ(m_pick.WaitingButton(), nullptr);
}

TEST_F(CameraColorPickTest, ASnapshotNotTakenStopsWaiting) {
  m_camera = false;
  m_pick.Start(m_sight);
  EXPECT_EQ(m_prompts.Texts(), std::vector<std::string>{"No camera present."});
  EXPECT_EQ(m_pick.WaitingButton(), nullptr);
  EXPECT_FALSE(m_pick.OnSnapshotTaken(BarsFrame(320, 240)));

  // The second refusal has the camera present but behaviours running; the button, never given a
  // colour, keeps kColorNone.
  m_camera = true;
  m_behaviorsRunning = true;
  m_pick.Start(m_sight);
  EXPECT_EQ(m_pick.WaitingButton(), nullptr);
  EXPECT_EQ(m_sight.Color(), kColorNone);
}

}  // namespace
}  // namespace orvo::app
