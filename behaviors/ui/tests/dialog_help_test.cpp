// The help of the dialogs, offscreen: F1 in the Behavior Settings sheet and its Help button show
// the shown page's topic, F1 in the object dialog and on the Log page their guides, F1 in any
// other dialog the default page, and the help window asked for over a running modal dialog can
// be used.

#include "app/ui/dialog_help.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "behaviors/indicators/indicator_part.h"
#include "app/main_window/main_window_layout.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "app/settings/log_prefs_page.h"
#include "app/ui/help_window.h"
#include "app/ui/object_dlg_view.h"
#include "behaviors/ui/property_sheet_view.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "behaviors/pages/motion_page.h"
#include "behaviors/pages/recognition_page.h"

namespace orvo::app::ui {
namespace {

constexpr int kMotionPage = 1;

class DialogHelpTest : public ::testing::Test {
 protected:
  DialogHelpTest() {
    for (int i = 0; i < 96; ++i) m_records[static_cast<std::size_t>(i)].m_slot = i;
    m_sheet.SetBehaviors(m_records.data(), 0);
    m_sheet.AddBehaviorPage(&m_recognition);
    m_sheet.AddBehaviorPage(&m_motion);
  }

  static void PressF1(QWidget* widget) {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(widget, &f1);
  }
  std::string Shown() const { return m_help.CurrentPage(); }
  static std::string Page(const char* name) { return std::string(ORVO_HELP_DIR) + "/" + name; }

  testing::RecordingControlHost m_controls{MainWindowLayout()};
  testing::ScriptedPrompts m_prompts;
  QtGuiDispatcher m_dispatcher;
  QtHelpWindow m_help;
  CIndicatorPart m_part{IndicatorEnvironment{m_controls, m_prompts, m_dispatcher, m_help, ORVO_HELP_DIR},
                        IndicatorServices{}};
  DialogHelpFilter m_filter{[this](std::uint32_t data, unsigned command) { m_part.WinHelp(data, command); }};
  std::array<behaviors::CBehavior, 96> m_records;
  CPrefsDlg m_sheet{"Behavior Settings", 0};
  behaviors::pages::CBehaviorRecognitionPrefsPpg m_recognition;
  behaviors::pages::CBehaviorMotionPrefsPpg m_motion;
};

TEST_F(DialogHelpTest, SheetShowsTheShownPagesTopic) {
  PropertySheetView view(nullptr, m_sheet, m_prompts);
  auto* help = view.findChild<QPushButton*>(QStringLiteral("control-%1").arg(PropertySheetView::kHelpButton));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "Help");

  PressF1(view.Tabs()->widget(0));  // F1 reaches the dialog from any of its widgets
  EXPECT_EQ(Shown(), Page("1034.html"));  // behaviour Sight

  view.Tabs()->setCurrentIndex(kMotionPage);
  help->click();
  EXPECT_EQ(Shown(), Page("1038.html"));  // behaviour Motion
  PressF1(&view);
  EXPECT_EQ(Shown(), Page("1038.html"));
  EXPECT_TRUE(m_prompts.Boxes().empty());
}

TEST_F(DialogHelpTest, OtherDialogsShowTheDefaultPageAndWindowsAreLeftAlone) {
  QFileDialog browse(nullptr, QStringLiteral("Open"));
  browse.setOption(QFileDialog::DontUseNativeDialog);
  PressF1(&browse);
  EXPECT_EQ(Shown(), Page("index.html"));

  m_part.ShowHelp(1030);
  QWidget window;  // not a dialog: its F1 is its own
  PressF1(&window);
  QKeyEvent shiftF1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
  QApplication::sendEvent(&browse, &shiftF1);
  EXPECT_EQ(Shown(), Page("1030.html"));
}

TEST_F(DialogHelpTest, TheObjectDialogAndTheLogPageShowTheirGuides) {
  ObjectDlgView object(nullptr);
  PressF1(&object);
  EXPECT_EQ(Shown(), Page("objects.html"));

  CPrefsDlg settings("Orvodesk Settings", 0);
  CLogPrefsPpg log;
  settings.AddSettingsPage(&log);
  PropertySheetView view(nullptr, settings, m_prompts);
  PressF1(view.Tabs()->widget(0));
  EXPECT_EQ(Shown(), Page("log.html"));
  EXPECT_TRUE(m_prompts.Boxes().empty());
}

TEST_F(DialogHelpTest, HelpOverARunningModalDialogIsModalItself) {
  PropertySheetView view(nullptr, m_sheet, m_prompts);
  bool shownOnTop = false;
  QTimer::singleShot(0, [&] {
    PressF1(view.Tabs()->widget(0));
    QTextBrowser* browser = m_help.Browser();
    shownOnTop = browser != nullptr && browser->isVisible() && QApplication::activeModalWidget() == browser;
    if (browser != nullptr) browser->close();
    view.done(kSheetCancel);
  });
  view.exec();
  EXPECT_TRUE(shownOnTop);
  EXPECT_EQ(Shown(), Page("1034.html"));

  m_part.ShowHelp(0);  // from the main window again: not modal
  EXPECT_EQ(m_help.Browser()->windowModality(), Qt::NonModal);
}

}  // namespace
}  // namespace orvo::app::ui
