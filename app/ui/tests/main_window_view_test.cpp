/*
 * Builds the real view and dialog logic offscreen over fake components, then checks widgets and
 * grabbed pixels against the layout table, the skin and fixed colours. Tests that need live state
 * call OnInitDialog first, change something through the dialog or the fakes, and grab the window
 * again. View and dialog refer to each other, so the fixture joins them in two steps and parts
 * them before its members are destroyed.
 */
#include "app/ui/main_window_view.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

#include "app/app_log.h"
#include "app/main_window/control_ids.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/skin_geometry.h"
#include "app/main_window/tests/fake_parts.h"
#include "app/tests/scripted_prompts.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "app/ui/skin_button.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

using platform::testing::TempDir;

// Drops the alpha byte, which is 0xff in pixels read from an RGB32 image, so that they compare
// equal to plain 0xRRGGBB values.
QRgb Rgb(QRgb pixel) { return pixel & 0xffffff; }

// The main window's view with its logic and every component stood in for, built offscreen.
class MainWindowViewTest : public ::testing::Test {
 protected:
  MainWindowViewTest() {
    m_dialog = std::make_unique<CMainDlg>(
        MainDlgEnvironment{m_view.Controls(), m_view, m_prompts, m_dispatcher, m_folder.Path(), false},
        m_parts.All(), "");
    // The dialog needs the view's controls when it is built, so the view can learn of the dialog
    // only afterwards.
    m_view.SetDialog(m_dialog.get());
  }
  ~MainWindowViewTest() override {
    // The logic shuts down while the view is still joined to it. The view must then forget the
    // dialog, which is declared last and so destroyed first. The settings file and the log are
    // shared by the whole process and are reset for the next test.
    m_dialog->OnDestroy();
    m_view.SetDialog(nullptr);
    CSetting::SetIniFile("", "");
    LogSetEnabled(false);
    LogSetFile("");
  }

  QImage Grab() { return m_view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  TempDir m_folder;
  testing::FakeParts m_parts;
  testing::ScriptedPrompts m_prompts;
  QtGuiDispatcher m_dispatcher;
  CMainWindowView m_view;
  std::unique_ptr<CMainDlg> m_dialog;
};

TEST_F(MainWindowViewTest, EveryControlOfTheTableIsBuiltAtItsRectangle) {
  EXPECT_EQ(m_view.size(), QSize(1024, 744));
  EXPECT_TRUE(m_view.windowFlags() & Qt::FramelessWindowHint);
  for (const ControlSpec& spec : MainWindowLayout()) {
    const QWidget* widget = m_view.findChild<QWidget*>(QStringLiteral("control-%1").arg(spec.id));
    ASSERT_NE(widget, nullptr) << spec.id;
    EXPECT_EQ(widget->geometry(), QRect(spec.rect.x, spec.rect.y, spec.rect.width, spec.rect.height))
        << spec.id;
    // The lookup must work backwards as well, from the widget to its id.
    EXPECT_EQ(m_view.Controls().IdOf(widget), spec.id);
  }
  for (int id : ids::kFocusButtons) EXPECT_NE(m_view.Controls().Widget(id), nullptr) << id;
  for (int id : ids::kTabNameEdits) EXPECT_NE(m_view.Controls().Widget(id), nullptr) << id;
}

TEST_F(MainWindowViewTest, EveryControlIdTheLogicUsesExistsInTheBuiltWindow) {
  m_parts.vision.indexReadable = false;
  ASSERT_TRUE(m_dialog->OnInitDialog());
  m_dialog->OnPaint();
  for (int tick = 0; tick < 20; ++tick) m_dialog->OnTimer(CMainDlg::kTimerId);
  LogPrintf("a line for the log list");
  for (int id : ids::kFocusButtons) {
    m_dialog->OnNotify(id, kNmSetFocus);
    m_dialog->OnNotify(id, kNmKillFocus);
  }
  m_dialog->OnCopyData(0, "/tmp/x.rbt");
  m_dialog->SaveSettings(true);
  m_dialog->OnCommand(ids::kNextPage);
  m_dialog->OnCommand(ids::kClose);
  // The calls above are there to make the logic touch as many controls as possible. An id without
  // a widget is collected here, so this one check covers them together.
  EXPECT_TRUE(m_view.Controls().UnknownIds().empty());
  EXPECT_EQ(m_view.Result(), 0);
  EXPECT_EQ(m_view.windowTitle(), QStringLiteral("Orvodesk - [Untitled]"));
  EXPECT_EQ(m_view.Controls().GetText(ids::kPositionX), "0.0");
  EXPECT_EQ(m_view.Controls().ItemCount(ids::kLogList), 2);  // the file's arrival, then the line
}

TEST_F(MainWindowViewTest, BatteryGaugeFillsByLevelInItsBandsColour) {
  ASSERT_TRUE(m_dialog->OnInitDialog());
  const QImage skin = m_view.Artwork().skin.toImage().convertToFormat(QImage::Format_RGB32);
  struct Case {
    double level;
    int rows;
    QRgb color;
  };
  // The rows are the level times 30, rounded down: 0.29 gives 8.7 and so 8 rows, 0.59 gives 17.7
  // and so 17. The pairs 0.29 and 0.3, and 0.59 and 0.6, lie on either side of a colour change.
  // The colour of the empty gauge is not used, as no row is filled.
  for (const Case c : {Case{0.0, 0, 0}, Case{0.29, 8, 0xff6600}, Case{0.3, 9, 0xffcc00},
                       Case{0.59, 17, 0xffcc00}, Case{0.6, 18, 0x33cc00}, Case{1.0, 30, 0x33cc00}}) {
    SCOPED_TRACE(c.level);
    m_dialog->SetShownBattery(c.level, false);
    const QImage shown = Grab();
    for (int y = kGaugeRect.y; y < kGaugeRect.Bottom(); ++y) {
      for (int x = kGaugeRect.x; x < kGaugeRect.Right(); ++x) {
        // The gauge fills from the bottom. With 8 rows, the lowest 8 have the colour and the ones
        // above must still show the untouched skin.
        const bool filled = y >= kGaugeRect.Bottom() - c.rows;
        const QRgb expected = filled ? c.color : Rgb(skin.pixel(x, y));
        ASSERT_EQ(Rgb(shown.pixel(x, y)), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(MainWindowViewTest, ChargeIconShowsTheChargingPictureOnlyWhileCharging) {
  ASSERT_TRUE(m_dialog->OnInitDialog());
  const QRect icon(kChargeIconRect.x, kChargeIconRect.y, kChargeIconRect.width, kChargeIconRect.height);
  const QImage charging = m_view.Artwork().charging.toImage().convertToFormat(QImage::Format_RGB32);
  const QImage notCharging = m_view.Artwork().notCharging.toImage().convertToFormat(QImage::Format_RGB32);
  // Without this, two equal pictures would let the checks below pass whichever one was drawn.
  ASSERT_NE(charging, notCharging);
  EXPECT_EQ(Grab().copy(icon), notCharging);
  m_dialog->SetShownBattery(0.5, true);
  EXPECT_EQ(Grab().copy(icon), charging);
  // The bolt is yellow while charging, and absent otherwise.
  const QPoint bolt(19, 4);
  EXPECT_GT(qRed(charging.pixel(bolt)), 200);
  EXPECT_GT(qGreen(charging.pixel(bolt)), 170);
  EXPECT_LT(qBlue(charging.pixel(bolt)), 80);
  EXPECT_NE(Rgb(notCharging.pixel(bolt)), Rgb(charging.pixel(bolt)));
}

// The number of pixels of exactly one colour in an area.
int CountColour(const QImage& image, const Rect& area, QRgb colour) {
  // Only exact matches count, so the blended pixels at the edges of smooth text are left out and
  // the tests ask for a minimum, not a fixed number.
  int count = 0;
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) count += Rgb(image.pixel(x, y)) == colour ? 1 : 0;
  }
  return count;
}

TEST_F(MainWindowViewTest, TabNamesAreDrawnInTheUsedAndUnusedColours) {
  ASSERT_TRUE(m_dialog->OnInitDialog());  // selects behaviour 0
  const QImage shown = Grab();
  // A COLORREF keeps red in its lowest byte, so its bytes read in the opposite order to a QRgb:
  // 0x796865 is red 0x65, green 0x68, blue 0x79.
  const QRgb used = 0x656879;    // COLORREF 0x796865
  const QRgb unused = 0xafafaf;  // COLORREF 0xafafaf
  // Tab 0: selected; tab 1: differs from a default; tab 2: a default behaviour.
  for (int tab : {0, 1}) {
    EXPECT_GT(CountColour(shown, TabNameEditRect(tab), used), 10) << tab;
    EXPECT_EQ(CountColour(shown, TabNameEditRect(tab), unused), 0) << tab;
  }
  EXPECT_GT(CountColour(shown, TabNameEditRect(2), unused), 10);
  EXPECT_EQ(CountColour(shown, TabNameEditRect(2), used), 0);
  // The raised tab lies on the tab background colour.
  EXPECT_EQ(Rgb(shown.pixel(TabRect(0).x + 2, 45)), 0xefefefu);
  // A page further on raises the selected behaviour's tab.
  m_parts.behaviors.SelectBehavior(13);
  // A page has eight tabs, so behaviour 13 is tab 5 of the second page (13 = 8 + 5). Tab 0 must be
  // lowered again. The selection is changed in the fake alone, so the grab has to pick it up while
  // painting.
  const QImage later = Grab();
  EXPECT_EQ(Rgb(later.pixel(TabRect(5).x + 2, 45)), 0xefefefu);
  EXPECT_NE(Rgb(later.pixel(TabRect(0).x + 2, 45)), 0xefefefu);
}

TEST_F(MainWindowViewTest, DisabledFocusedSkinButtonShowsTheHatchAndTheDottedFrame) {
  const auto* reset = dynamic_cast<const CSkinButton*>(m_view.Controls().Widget(ids::kReset));
  ASSERT_NE(reset, nullptr);
  const QImage face = reset->Render(true, false);
  const QImage both = reset->Render(false, true);
  const int w = face.width(), h = face.height();
  int hatch = 0, frameBlack = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const QRgb pixel = Rgb(both.pixel(x, y));
      // The border is counted apart, because the frame is drawn over the hatch there and its
      // pixels may be black, grey or face.
      if (border) {
        frameBlack += pixel == 0 ? 1 : 0;
        continue;
      }
      if (pixel == 0x808080) {
        ++hatch;
      } else {
        ASSERT_EQ(pixel, Rgb(face.pixel(x, y))) << x << "," << y;  // the hatch is transparent
      }
    }
  }
  // A diagonal takes 8 of the 64 pixels of a tile, which is one in eight. Asking for one in
  // sixteen leaves room for tiles cut off at the edges.
  EXPECT_GT(hatch, (w - 2) * (h - 2) / 16);  // one diagonal in every 8 x 8 tile at least
  // The four corners belong to two sides each and are counted once: 10 x 6 gives 2 * 16 - 4 = 28.
  // About half of these should be black, with 6 pixels to spare either way.
  const int perimeter = 2 * (w + h) - 4;
  EXPECT_GT(frameBlack, perimeter / 2 - 6);  // every other pixel of the frame
  EXPECT_LT(frameBlack, perimeter / 2 + 6);
  // Each alone.
  EXPECT_EQ(reset->Render(true, false), face);
  const QImage focusedOnly = reset->Render(true, true);
  // An unchanged centre shows that the focus draws a frame and does not fill the button.
  EXPECT_EQ(Rgb(focusedOnly.pixel(w / 2, h / 2)), Rgb(face.pixel(w / 2, h / 2)));
  int topBlack = 0;
  for (int x = 0; x < w; ++x) topBlack += Rgb(focusedOnly.pixel(x, 0)) == 0 ? 1 : 0;
  EXPECT_GE(topBlack, w / 2 - 1);
}

TEST_F(MainWindowViewTest, DoubleClickOnAPageArrowMovesTwoPages) {
  ASSERT_TRUE(m_dialog->OnInitDialog());  // behaviour 0
  QWidget* next = m_view.Controls().Widget(ids::kNextPage);
  const QPointF at(5, 5);
  const QPointF global = next->mapToGlobal(at);
  // Qt delivers the second press of a double click as a double-click event, not as a press. A
  // button that ignored it would move one page; two pages of eight lead from behaviour 0 to 16.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // The last but one argument is the set of buttons still held after the event, so it is empty
    // for a release.
    QMouseEvent event(type, at, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(next, &event);
  }
  EXPECT_EQ(m_parts.behaviors.selected, 16);
}

TEST_F(MainWindowViewTest, FocusFrameIsDrawnAroundTheFocusedButtonsLabel) {
  ASSERT_TRUE(m_dialog->OnInitDialog());
  const Rect label = FindControl(MainWindowLayout(), ids::kConditionSight)->labelRect;
  const QImage before = Grab();
  m_dialog->OnNotify(ids::kConditionSight, kNmSetFocus);
  const QImage after = Grab();
  int black = 0;
  // Along the top row of the label every other pixel belongs to the dotted frame, so about half
  // the width must be black.
  for (int x = label.x; x < label.Right(); ++x) black += Rgb(after.pixel(x, label.y)) == 0 ? 1 : 0;
  EXPECT_GE(black, label.width / 2 - 1);
  // The corner was not black before, so the label's own picture cannot be taken for the frame.
  EXPECT_EQ(Rgb(before.pixel(label.x, label.y)) == 0, false);
}

// The distance edits show a distance whole: "80.000" must not scroll to ".000".
TEST_F(MainWindowViewTest, DistanceEditsShowTheirWholeValue) {
  for (int id : {ids::kMoveStopDistance, ids::kMoveDistance}) {
    auto* edit = qobject_cast<QLineEdit*>(m_view.Controls().Widget(id));
    ASSERT_NE(edit, nullptr) << id;
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.rect = edit->rect();
    // An edit without a frame loses no room to one, so the width is then 0.
    frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
    const QMargins margins = edit->textMargins();
    // The line edit keeps 2 pixels of its own on each side of the text.
    const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit).width() -
                     margins.left() - margins.right() - 4;
    // A three-digit number and a negative one are wider than the plain case and test the limit of
    // the room.
    for (const char* text : {"80.000", "100.000", "-25.500"}) {
      EXPECT_LE(edit->fontMetrics().horizontalAdvance(QString::fromLatin1(text)), room) << id << " " << text;
    }
  }
}

}  // namespace
}  // namespace orvo::app::ui
