/*
 * Pins the skin's geometry to exact pixel values: how far the battery gauge fills, which points of
 * the title strip drag the window, and where the controls lie. The first two tests call one helper
 * each with values on both sides of a limit. The third walks the whole layout table, then looks up
 * chosen controls by id and compares them with the rectangles the tab helpers compute.
 */
#include "app/main_window/skin_geometry.h"

#include <set>

#include <gtest/gtest.h>

#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"

namespace orvo::app {
namespace {

TEST(SkinGeometryTest, GaugeFillsTheBottomRowsInTheLevelsBand) {
  struct Case {
    double level;
    int rows;
    std::uint32_t color;
  };
  // The expected rows are the level times 30, rounded down: 0.29 gives 8.7 and so 8 rows, while
  // 0.59 gives 17.7 and so 17. The colour changes at exactly 0.3 and 0.6, and 1.5 is held at the
  // full 30 rows.
  for (const Case c : {Case{0.29, 8, 0xff6600}, Case{0.3, 9, 0xffcc00}, Case{0.59, 17, 0xffcc00},
                       Case{0.6, 18, 0x33cc00}, Case{1.0, 30, 0x33cc00}, Case{1.5, 30, 0x33cc00}}) {
    const std::optional<GaugeFill> fill = BatteryGaugeFill(c.level);
    ASSERT_TRUE(fill) << c.level;
    // The fill grows upward from a fixed bottom edge at 710, so 8 rows start at y 702.
    EXPECT_EQ(fill->area, (Rect{83, 710 - c.rows, 8, c.rows})) << c.level;
    EXPECT_EQ(fill->color, c.color) << c.level;
  }
  EXPECT_FALSE(BatteryGaugeFill(0.0));
  EXPECT_FALSE(BatteryGaugeFill(0.03));  // less than one row
  EXPECT_FALSE(BatteryGaugeFill(-1.0));
}

TEST(SkinGeometryTest, TitleStripDragsTheWindowExceptOverItsButtons) {
  EXPECT_EQ(TitleStripHitTest(500, 0), HitArea::Caption);
  // Row 18 is the last that drags; 19 already belongs to the client area.
  EXPECT_EQ(TitleStripHitTest(500, 18), HitArea::Caption);
  EXPECT_EQ(TitleStripHitTest(500, 19), HitArea::Client);
  EXPECT_EQ(TitleStripHitTest(1010, 8), HitArea::Client);   // close button
  EXPECT_EQ(TitleStripHitTest(990, 8), HitArea::Client);    // minimise button
  EXPECT_EQ(TitleStripHitTest(1001, 8), HitArea::Caption);  // between them
  EXPECT_EQ(TitleStripHitTest(1020, 1), HitArea::Caption);  // above-right of close
}

TEST(SkinGeometryTest, LayoutHasEveryControlOnceInsideTheWindow) {
  std::set<int> seen;
  for (const ControlSpec& spec : MainWindowLayout()) {
    // insert reports false in second when the id was already there, which catches duplicates.
    EXPECT_TRUE(seen.insert(spec.id).second) << spec.id;
    EXPECT_GE(spec.rect.x, 0) << spec.id;
    EXPECT_GE(spec.rect.y, 0) << spec.id;
    // Right() is one past the last pixel, so a control may touch the window's edge and equality
    // passes.
    EXPECT_LE(spec.rect.Right(), kMainWindowWidth) << spec.id;
    EXPECT_LE(spec.rect.Bottom(), kMainWindowHeight) << spec.id;
  }
  for (int id : ids::kFocusButtons) {
    const ControlSpec* spec = FindControl(MainWindowLayout(), id);
    ASSERT_NE(spec, nullptr) << id;
    EXPECT_FALSE(spec->labelRect.Empty()) << id;
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(FindControl(MainWindowLayout(), ids::kTabNameEdits[i])->rect, TabNameEditRect(i));
  }
  EXPECT_EQ(TabNameEditRect(7), Rect::FromCorners(870, 30, 947, 44));
  EXPECT_EQ(TabRect(7).Right(), 949);  // "the last one ends at 948"
}

}  // namespace
}  // namespace orvo::app
