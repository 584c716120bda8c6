// The Settings sheet built offscreen: every control of the nine pages exists and binds both ways
// (members to widgets when a page opens, widgets to members on OK), the camera tabs, the address
// edit and the typed password, and the calibration and speech results windows.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/password_digest.h"
#include "program/settings/settings_command.h"
#include "app/settings/ui/adjust_calibration_view.h"
#include "app/settings/ui/speech_results_view.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/ui/property_sheet_view.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

// Looks a control up by the object name "control-<id>", so id 1092 becomes "control-1092". The
// search goes through nested children too, and gives null when the name is absent or the widget is
// not a W. Most callers use the result unchecked, so a wrong id or type crashes the test instead
// of failing an expectation.
template <typename W>
W* Control(QWidget* page, int id) {
  return page->findChild<W*>(QStringLiteral("control-%1").arg(id));
}

// The order of the page list in the constructor sets the tab indexes the tests rely on: 0 is
// Sight, 1 Camera, 3 Remote Control, 8 About. The constructor body runs after all members exist,
// so the page addresses are valid although the pages are declared below the sheet. A view built on
// this must be declared after it, so that it is destroyed first.
struct SettingsSheet {
  SettingsSheet() : sheet(kSettingsCaption, 0) {
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&sight, &camera, &sound, &remote, &email, &motion,
                                                                     &avoidance, &log, &about}) {
      sheet.AddSettingsPage(page);
    }
  }
  // Declared before the email page, whose initializer takes a path inside this folder; members are
  // initialized in declaration order.
  platform::testing::TempDir folder;
  CPrefsDlg sheet;
  CRecognitionPrefsPpg sight;
  // A fixed device list keeps the test independent of the machine's cameras. The two equal names
  // exercise duplicates: the second is listed as "Cam #2".
  CCameraPrefsPpg camera{nullptr, [] {
                           return std::vector<CaptureDeviceName>{{"Cam", "/dev/video0"}, {"Cam", "/dev/video1"}};
                         }};
  CSoundPrefsPpg sound{[](std::vector<std::string>& names) { names = {"System default", "alpha"}; }};
  CRemoteControlPrefsPpg remote;
  CEmailPrefsPpg email{folder.File("orvomail.key")};
  CMotionPrefsPpg motion;
  CAvoidancePrefsPpg avoidance{nullptr};
  CLogPrefsPpg log;
  CAboutPpg about;
  testing::ScriptedPrompts prompts;
};

TEST(SettingsSheetView, EveryPagesControlsExistAndBindBothWays) {
  SettingsSheet s;
  PropertySheetView view(nullptr, s.sheet, s.prompts);
  EXPECT_EQ(view.windowTitle(), "Orvodesk Settings");
  ASSERT_EQ(view.Tabs()->count(), 9);
  const char* captions[] = {"Sight", "Camera", "Sound", "Remote Control", "Email", "Motion", "Obstacle Avoidance",
                            "Log", "About"};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(captions[i]);
    EXPECT_EQ(view.Tabs()->tabText(i), captions[i]);
    // Opening the tab is what loads its members into the widgets, so it comes before the lookups.
    view.Tabs()->setCurrentIndex(i);
    QWidget* page = view.Tabs()->widget(i);
    // Each id in the page's control table must have a widget. The expectation does not stop the
    // test, so one run reports all the missing ids.
    for (const ControlSpec& spec : s.sheet.Page(i).Table()) {
      EXPECT_NE(Control<QWidget>(page, spec.id), nullptr) << spec.id;
    }
    ASSERT_NE(view.PageControls(i), nullptr);
    EXPECT_TRUE(view.PageControls(i)->UnknownIds().empty());
  }
  // The user works on the page shown.
  view.Tabs()->setCurrentIndex(0);
  QWidget* sight = view.Tabs()->widget(0);
  EXPECT_TRUE(Control<QCheckBox>(sight, 1047)->isChecked());  // member to widget
  // The box was checked, so one click clears it; after OK this must arrive as useWidescreen 0.
  Control<QCheckBox>(sight, 1047)->click();

  view.Tabs()->setCurrentIndex(1);
  QWidget* camera = view.Tabs()->widget(1);
  // Both cameras share one set of controls, and this tab bar picks whose values they show: tab 0
  // is Set(0), tab 1 is Set(1).
  auto* tabs = Control<QTabBar>(camera, 1206);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Obstacle Avoidance");
  auto* list = Control<QListWidget>(camera, 1002);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "Cam #2");
  EXPECT_FALSE(list->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(camera, 1246)->isChecked());
  tabs->setCurrentIndex(1);  // the obstacle camera: its view is not transmitted
  EXPECT_FALSE(Control<QCheckBox>(camera, 1246)->isChecked());
  // Choosing a specific camera enables the list, and is read back below as useSpecific 1 for the
  // second set.
  Control<QRadioButton>(camera, 1016)->click();
  EXPECT_TRUE(list->isEnabled());
  list->setCurrentRow(1);
  // Read back as resolutionPreset 1 in Set(1), while Set(0) must keep 5: edits on one tab may not
  // leak into the other camera.
  Control<QRadioButton>(camera, 1004)->click();

  view.Tabs()->setCurrentIndex(3);
  QWidget* remote = view.Tabs()->widget(3);
  EXPECT_EQ(Control<QLineEdit>(remote, 1092)->text(), "0.0.0.0");
  // Enables the address edit and is read back as RCType 2.
  Control<QRadioButton>(remote, 1091)->click();
  EXPECT_TRUE(Control<QLineEdit>(remote, 1092)->isEnabled());
  Control<QLineEdit>(remote, 1092)->setText(QStringLiteral("127.0.0.2"));
  auto* password = Control<QLineEdit>(remote, 1087);
  password->setText(QStringLiteral("pw"));
  // Qt emits textEdited for user edits but not for setText, so the signal is raised by hand to
  // make the text count as typed.
  Q_EMIT password->textEdited(password->text());

  QWidget* about = view.Tabs()->widget(8);
  EXPECT_TRUE(Control<QLabel>(about, CAboutPpg::kBuildText)->text().startsWith("Orvodesk   v 1.0.2.78"));

  // The OK button. Widgets are copied to members here, so the member checks have to follow the
  // click.
  view.findChild<QPushButton*>(QStringLiteral("control-1"))->click();
  EXPECT_EQ(view.result(), kSheetOk);
  EXPECT_EQ(s.sight.Settings().useWidescreen, 0);  // widget to member
  EXPECT_EQ(s.camera.Set(1).useSpecific, 1);
  EXPECT_EQ(s.camera.Set(1).name, "Cam #2");
  EXPECT_EQ(s.camera.Set(1).resolutionPreset, 1);
  EXPECT_EQ(s.camera.Set(0).resolutionPreset, 5);
  // Changes are tracked for each camera: the second set was edited, the first was merely shown.
  EXPECT_TRUE(s.camera.CameraSetChanged(1));
  EXPECT_FALSE(s.camera.CameraSetChanged(0));
  EXPECT_EQ(s.remote.RCType(), 2);
  EXPECT_EQ(s.remote.RCServerIP(), "127.0.0.2");
  EXPECT_EQ(s.remote.RCPassword(), DigestPassword("pw"));
}

// Every page shows each of its texts whole (a check box's, a radio button's and a label's text
// fits its control; a label given room for several lines wraps), and About shows the program's
// icon. ORVO_SETTINGS_PAGES_PNG=<folder> also writes a picture of each page there.
TEST(SettingsSheetView, EveryTextFitsItsControlAndAboutShowsTheIcon) {
  // The icon belongs to the whole application, so it is set before the sheet is built and cleared
  // at the end to keep it out of later tests.
  QPixmap icon(32, 32);
  icon.fill(Qt::red);
  QApplication::setWindowIcon(QIcon(icon));
  SettingsSheet s;
  PropertySheetView view(nullptr, s.sheet, s.prompts);
  // Widgets get their laid-out sizes once shown; before that the comparisons of width and height
  // below would mean little.
  view.show();
  const char* pictures = std::getenv("ORVO_SETTINGS_PAGES_PNG");
  for (int i = 0; i < view.Tabs()->count(); ++i) {
    view.Tabs()->setCurrentIndex(i);
    QWidget* page = view.Tabs()->widget(i);
    const QString caption = view.Tabs()->tabText(i);
    SCOPED_TRACE(caption.toStdString());
    if (pictures != nullptr) view.grab().save(QString("%1/%2.png").arg(pictures, caption));
    for (QWidget* widget : page->findChildren<QWidget*>()) {
      const std::string name = widget->objectName().toStdString();
      if (qobject_cast<QCheckBox*>(widget) != nullptr || qobject_cast<QRadioButton*>(widget) != nullptr) {
        // The size hint's width covers the indicator and the whole text, so a control narrower
        // than its hint would cut the text off.
        EXPECT_LE(widget->sizeHint().width(), widget->width()) << name;
      } else if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->pixmap().isNull()) {
        // A wrapping label may be narrower than its text, so its height is checked instead,
        // against what the wrapped lines need at the present width. Labels holding a picture are
        // left out.
        if (label->wordWrap()) {
          EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
        } else {
          EXPECT_LE(label->sizeHint().width(), label->width()) << name;
        }
      }
    }
  }
  auto* shown = Control<QLabel>(view.Tabs()->widget(8), CAboutPpg::kIcon);
  ASSERT_NE(shown, nullptr);
  // Samples the middle of the 32 by 32 icon, which was filled with red.
  EXPECT_EQ(shown->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
  QApplication::setWindowIcon(QIcon());
}

// The image is 101 pixels wide, so offsets 0 to 100 match corner values one to one: a press 40
// pixels from the left edge moves corner 0 from 30 to 40. Restoring the factory values then brings
// it to 26.
TEST(SettingsSheetView, AdjustCalibrationDragsACornerWithTheMouse) {
  CDib24Bitmap image(101, 40);
  const int current[4] = {30, 70, 90, 10};
  const int factory[4] = {26, 71, 89, 14};
  CAdjustCalibrationDlg logic(image, current, factory);
  AdjustCalibrationView view(nullptr, logic);
  EXPECT_EQ(view.windowTitle(), "Adjust Obstacle Avoidance Calibration");
  const Rect r = logic.ImageRect();
  EXPECT_EQ(r.width, 101);
  const QPointF press(r.x + 40, r.y + 2);
  QMouseEvent down(QEvent::MouseButtonPress, press, press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the press before it returns, so the drag state can be checked at once.
  QApplication::sendEvent(&view, &down);
  EXPECT_EQ(logic.Dragged(), 0);
  EXPECT_EQ(logic.Corner(0), 40);
  Control<QPushButton>(&view, CAdjustCalibrationDlg::kRestoreFactory)->click();
  EXPECT_EQ(logic.Corner(0), 26);
  // exec blocks in its own event loop, so the OK click is queued beforehand and runs inside that
  // loop; without it the test would hang.
  QTimer::singleShot(0, [&view] { view.findChild<QPushButton*>(QStringLiteral("control-1"))->click(); });
  EXPECT_EQ(view.exec(), QDialog::Accepted);
}

TEST(SettingsSheetView, SpeechResultsWindowClearsAndHides) {
  QtSpeechResultsWindow window(nullptr);
  window.Create();
  ASSERT_NE(window.Dialog(), nullptr);
  SpeechResultsView* view = window.View();
  EXPECT_EQ(view->windowTitle(), "Speech Recognition Results");
  EXPECT_FALSE(view->isVisible());
  // Text is added while the window is still hidden and must be there when it is shown, one line
  // for each call.
  window.Dialog()->AddText("hello");
  window.Dialog()->AddText("robot");
  window.Dialog()->Show();
  EXPECT_TRUE(view->isVisible());
  auto* text = Control<QPlainTextEdit>(view, CSpeechResultsDlg::kText);
  EXPECT_EQ(text->toPlainText(), "hello\nrobot");
  // Close hides the window without destroying it, so the view and text pointers stay usable for
  // the checks that follow.
  Control<QPushButton>(view, CSpeechResultsDlg::kClose)->click();
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(text->toPlainText(), "hello\nrobot");  // kept until Clear
  Control<QPushButton>(view, CSpeechResultsDlg::kClear)->click();
  EXPECT_EQ(text->toPlainText(), "");
  window.Destroy();
  EXPECT_EQ(window.Dialog(), nullptr);
}

}  // namespace
}  // namespace orvo::app::ui
