// The Behavior Settings sheet built offscreen: every control of the seven pages exists, the
// spins and digit edits, radio sets, a refused tab change, apply-all and OK.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <gtest/gtest.h>

#include <array>

#include "app/tests/scripted_prompts.h"
#include "behaviors/ui/property_sheet_view.h"
#include "app/ui/spin_buttons.h"
#include "behaviors/pages/avoidance_page.h"
#include "behaviors/pages/motion_page.h"
#include "behaviors/pages/photo_page.h"
#include "behaviors/pages/recognition_page.h"
#include "behaviors/pages/run_page.h"
#include "behaviors/pages/sound_page.h"
#include "behaviors/pages/video_page.h"

namespace orvo::app::ui {
namespace {

namespace pages = behaviors::pages;

// Tab indexes follow the order in which BehaviorSheet adds its pages, counted from 0: Sight,
// Sound, Photo, Video, Motion, Obstacle Avoidance, Run. Reordering that list means changing these
// too.
constexpr int kPhotoPage = 2;
constexpr int kMotionPage = 4;
constexpr int kRunPage = 6;

// The sheet of the Behavior Settings command over 96 records, editing record 3.
struct BehaviorSheet {
  // The sheet is handed plain pointers to the records and pages beside it, so this object has to
  // outlive any view on the sheet, and a copy's sheet would still point at the first one's
  // members.
  BehaviorSheet() : sheet("Behavior Settings", 0) {
    for (int i = 0; i < 96; ++i) records[static_cast<std::size_t>(i)].m_slot = i;
    sheet.SetBehaviors(records.data(), 3);
    for (CBehaviorPropertyPage* page : std::initializer_list<CBehaviorPropertyPage*>{
             &recognition, &sound, &photo, &video, &motion, &avoidance, &run}) {
      sheet.AddBehaviorPage(page);
    }
  }

  std::array<behaviors::CBehavior, 96> records;
  CPrefsDlg sheet;
  pages::CBehaviorRecognitionPrefsPpg recognition;
  // The names come from a fixed list instead of the machine's sound devices, so a test can rely on
  // "System default" being there.
  pages::CBehaviorSoundPrefsPpg sound{[](std::vector<std::string>& names) { names = {"System default", "Robot"}; }};
  pages::CPhotoPrefsPpg photo;
  pages::CVideoPrefsPpg video{[](pages::CVideoPrefsPpg& page) { page.AddCompressor("Motion JPEG", 3, 1, 0, 75); }};
  pages::CBehaviorMotionPrefsPpg motion;
  pages::CBehaviorAvoidancePrefsPpg avoidance;
  pages::CBehaviorRunPrefsPpg run;
  testing::ScriptedPrompts prompts;
};

// Finds a control by its object name, "control-" and the id, anywhere below the given page. The
// result is null when there is no such name or when the widget is not a W, so a wrong widget type
// fails like a missing one.
template <typename W>
W* Control(QWidget* page, int id) {
  return page->findChild<W*>(QStringLiteral("control-%1").arg(id));
}

TEST(PropertySheetView, EveryPageBuildsItsControls) {
  BehaviorSheet b;
  PropertySheetView view(nullptr, b.sheet, b.prompts);
  EXPECT_EQ(view.windowTitle(), "Behavior Settings");
  ASSERT_EQ(view.Tabs()->count(), 7);
  const char* captions[] = {"Sight", "Sound", "Photo", "Video", "Motion", "Obstacle Avoidance", "Run"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(view.Tabs()->tabText(i), captions[i]);
  auto* applyAll = view.findChild<QPushButton*>(QStringLiteral("control-4"));
  ASSERT_NE(applyAll, nullptr);
  EXPECT_EQ(applyAll->text(), CPrefsDlg::kApplyAllText);
  EXPECT_NE(view.PageControls(0), nullptr);
  EXPECT_EQ(view.PageControls(1), nullptr);  // built when first shown

  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(captions[i]);
    // Selecting the tab is what builds the page; before it, PageControls gives null for the pages
    // after the first.
    view.Tabs()->setCurrentIndex(i);
    QtControlHost* controls = view.PageControls(i);
    ASSERT_NE(controls, nullptr);
    // The ids come from the page's own table, so a control added there is covered without a change
    // here.
    for (const ControlSpec& spec : b.sheet.Page(i).Table()) EXPECT_NE(controls->Widget(spec.id), nullptr) << spec.id;
    EXPECT_TRUE(controls->UnknownIds().empty());
  }
  EXPECT_EQ(b.sheet.ActivePage(), kRunPage);
  // Page 1 keeps its controls after the loop has moved on to the others.
  EXPECT_EQ(view.PageControls(1)->GetText(1076), "System default");
}

TEST(PropertySheetView, SpinsDigitsAndRadioSets) {
  BehaviorSheet b;
  b.sheet.SetBehaviors(b.records.data(), 3);
  PropertySheetView view(nullptr, b.sheet, b.prompts);
  view.Tabs()->setCurrentIndex(kMotionPage);
  QWidget* page = view.Tabs()->widget(kMotionPage);
  auto* edit = Control<QLineEdit>(page, 1193);
  auto* spin = Control<SpinButtons>(page, 1194);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(spin, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->text(), "20");
  spin->findChild<QToolButton*>(QStringLiteral("up"))->click();
  EXPECT_EQ(edit->text(), "21");
  // Steps past the range stop at its ends: 21 + 100 is held at 90, and 90 - 200 at 5.
  spin->StepBy(100);
  EXPECT_EQ(edit->text(), "90");  // the top of the range
  spin->StepBy(-200);
  EXPECT_EQ(edit->text(), "5");

  view.Tabs()->setCurrentIndex(kPhotoPage);
  page = view.Tabs()->widget(kPhotoPage);
  auto* width = Control<QLineEdit>(page, 1154);
  ASSERT_NE(width->validator(), nullptr);
  QString typed = QStringLiteral("12a");
  int position = 0;
  // Invalid, unlike Intermediate, makes a line edit refuse the keystroke, so the letter cannot be
  // typed at all. validate takes both arguments by reference, hence the local variables.
  EXPECT_EQ(width->validator()->validate(typed, position), QValidator::Invalid);
  typed = QStringLiteral("640");
  EXPECT_EQ(width->validator()->validate(typed, position), QValidator::Acceptable);

  // Two radio sets on one page: a choice in one leaves the other's.
  Control<QRadioButton>(page, 1030)->click();
  Control<QRadioButton>(page, 1004)->click();
  EXPECT_TRUE(Control<QRadioButton>(page, 1030)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(page, 1004)->isChecked());
  EXPECT_FALSE(Control<QLineEdit>(page, 1169)->isEnabled());  // not .jpg
  // Enabling follows the click at once; the page need not be left or applied first.
  Control<QRadioButton>(page, 1034)->click();
  EXPECT_TRUE(Control<QLineEdit>(page, 1169)->isEnabled());
}

TEST(PropertySheetView, RefusedValueKeepsThePageThenApplyAllAndOk) {
  BehaviorSheet b;
  PropertySheetView view(nullptr, b.sheet, b.prompts);
  QWidget* sight = view.Tabs()->widget(0);
  // 0 lies just below the allowed 1 to 99. The value is checked when the page is left, so setting
  // it raises no message yet.
  Control<QLineEdit>(sight, 1008)->setText(QStringLiteral("0"));
  view.Tabs()->setCurrentIndex(kRunPage);
  EXPECT_EQ(view.Tabs()->currentIndex(), 0);
  // Comparing the whole list also shows that going back to the refused page does not raise a
  // second message.
  EXPECT_EQ(b.prompts.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 99."});
  Control<QLineEdit>(sight, 1008)->setText(QStringLiteral("70"));

  view.Tabs()->setCurrentIndex(kRunPage);
  QWidget* run = view.Tabs()->widget(kRunPage);
  auto* rerun = Control<QCheckBox>(run, 1221);
  EXPECT_FALSE(Control<QLineEdit>(run, 1222)->isEnabled());
  rerun->click();
  EXPECT_TRUE(Control<QLineEdit>(run, 1222)->isEnabled());
  Control<QLineEdit>(run, 1222)->setText(QStringLiteral("8"));
  // Apply-all copies the shown Run page to the 96 records, so each gets a Holdoff of 8. The 70
  // typed on the Sight page is not spread: record 0 keeps its threshold of 1.
  view.findChild<QPushButton*>(QStringLiteral("control-4"))->click();
  EXPECT_TRUE(b.sheet.AppliedToAll());
  for (const behaviors::CBehavior& record : b.records) EXPECT_EQ(record.Holdoff, 8);
  EXPECT_EQ(b.records[0].RecognitionConfidenceThreshold, 1);  // only the page shown

  // OK stores the Sight page's value as well, but only in the edited record: record 3 gets 70 and
  // its neighbour 4 stays at 1.
  view.findChild<QPushButton*>(QStringLiteral("control-1"))->click();
  EXPECT_EQ(view.result(), kSheetOk);
  EXPECT_EQ(b.records[3].RecognitionConfidenceThreshold, 70);
  EXPECT_EQ(b.records[4].RecognitionConfidenceThreshold, 1);
}

TEST(PropertySheetView, RunnerShowsTheSheetModallyUntilItEnds) {
  BehaviorSheet b;
  QtPrompts prompts;
  QtPropertySheetRunner runner(nullptr, prompts);
  // The same sheet is run twice, so this also shows that it can be opened again after it has
  // ended.
  for (const char* button : {"control-1", "control-2"}) {
    SCOPED_TRACE(button);
    // DoModal does not return until the sheet ends, so the click is queued beforehand; the zero
    // timer fires once the sheet's own event loop is running.
    QTimer::singleShot(0, [button] {
      QWidget* sheet = QApplication::activeModalWidget();
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(sheet->objectName(), "PropertySheet");
      sheet->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
    const int expected = std::string(button) == "control-1" ? kSheetOk : kSheetCancel;
    EXPECT_EQ(b.sheet.DoModal(runner), expected);
  }
}

}  // namespace
}  // namespace orvo::app::ui
