// The object dialog, the image windows and the colour menu built offscreen: the bindings in
// both directions and the pixels drawn.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/main_window/main_window_layout.h"
#include "app/object_dialogs/object_dlg_layout.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "app/ui/color_menu_popup.h"
#include "app/ui/color_swatch_button.h"
#include "app/ui/image_window.h"
#include "app/ui/object_dlg_view.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

using namespace object_dlg_ids;

TEST(ColorMenuWidget, ColumnsSwatchesAndTheFrameUnderTheMouse) {
  ColorMenuWidget menu(CColorMenu::Items());
  // There are 217 items: the camera item alone in the first column, then 216 colours in nine
  // columns of 24. That makes 10 columns of 19 pixels and 24 rows of 18.
  EXPECT_EQ(menu.size(), QSize(10 * 19, 24 * 18));
  EXPECT_EQ(menu.ItemRect(0), QRect(0, 0, 19, 18));
  EXPECT_EQ(menu.ItemRect(1), QRect(19, 0, 19, 18));
  // Item 24 is the last of the second column and item 25 starts the third, at x = 2 * 19 = 38.
  EXPECT_EQ(menu.ItemRect(24), QRect(19, 23 * 18, 19, 18));
  EXPECT_EQ(menu.ItemRect(25), QRect(38, 0, 19, 18));
  EXPECT_EQ(menu.ItemRect(216), QRect(9 * 19, 23 * 18, 19, 18));
  // x = 40 lies in column 2 (38 to 56) and y = 5 in row 0, which is the first item of that column.
  EXPECT_EQ(menu.ItemAt(QPoint(40, 5)), 25);
  EXPECT_EQ(menu.ItemAt(QPoint(5, 100)), -1);  // below the camera item

  // Item 181 is RGB(255, 0, 0): the 180th colour.
  const std::size_t red = 181;
  ASSERT_EQ(CColorMenu::Items()[red].data, ColorRefOf(255, 0, 0));
  // 180 colours after the first is seven full columns and 12 rows, so the swatch is in column 8,
  // row 12, at (152, 216).
  const QRect r = menu.ItemRect(red);
  QImage plain = menu.grab().toImage();
  EXPECT_EQ(plain.pixelColor(r.center()), QColor(255, 0, 0));
  EXPECT_EQ(plain.pixelColor(r.left() + 1, r.top() + 1), QColor(Qt::white));
  // The hot item changes only around its swatch: the pixels just inside the corners turn from
  // white to black while the centre keeps its colour.
  menu.SetHot(static_cast<int>(red));
  QImage hot = menu.grab().toImage();
  EXPECT_EQ(hot.pixelColor(r.left() + 1, r.top() + 1), QColor(Qt::black));
  EXPECT_EQ(hot.pixelColor(r.right() - 1, r.bottom() - 1), QColor(Qt::black));
  EXPECT_EQ(hot.pixelColor(r.center()), QColor(255, 0, 0));
}

TEST(ColorButtonBinding, TheSwatchShowsTheColourAsRgb) {
  ColorSwatchButton view(Rect{2, 2, 20, 10}, nullptr);
  CColorButton button(1012);
  BindColorButton(button, &view);
  EXPECT_EQ(view.Color(), -1);
  // ColorRefOf puts red in the lowest byte and the view wants it in the highest. Three different
  // parts are used so that a missing swap would show, as 0x563412.
  button.SetColor(ColorRefOf(0x12, 0x34, 0x56));
  EXPECT_EQ(view.Color(), 0x123456);
  button.SetColor(kColorFromCamera);
  // The choice of the camera has no fixed colour to show, so the swatch goes back to the same -1
  // as before a colour was set.
  EXPECT_EQ(view.Color(), -1);
}

// Gives each pixel a colour that tells its place. The bytes are in the order blue, green, red, so
// the pixel at (10, 20) reads as RGB(10, 20, 30). Coordinates above 255 wrap round, which does not
// matter where only the size is checked.
CDib24Bitmap Gradient(int width, int height) {
  CDib24Bitmap image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.TopRow(y) + x * 3;
      p[0] = 30;
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x);
    }
  }
  return image;
}

// Sends a press without a release, so the window has to choose on the press itself.
void Click(QWidget& widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
}

TEST(ChooseColorWindow, SizedToTheImageAndAClickChooses) {
  const CDib24Bitmap image = Gradient(40, 30);
  ChooseColorWindow window(nullptr, image);
  EXPECT_EQ(window.size(), QSize(40, 30));
  EXPECT_EQ(window.windowTitle(), QString("Choose Color"));
  EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);
  const QImage shown = window.grab().toImage();
  // Row 20 counted from the top shows green 20, so the picture is neither upside down nor scaled,
  // and red and blue are not exchanged.
  EXPECT_EQ(shown.pixelColor(10, 20), QColor(10, 20, 30));
  Click(window, QPoint(10, 20));
  EXPECT_EQ(window.result(), 1);
  EXPECT_EQ(window.Dialog().Color(), ColorRefOf(10, 20, 30));
}

TEST(ViewObjectWindow, CappedAtTheScreen) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  ImageWindow window(nullptr, Gradient(8, 8));
  // Width and height are limited separately: 50 pixels too many are cut from the width while the
  // height stays 20.
  EXPECT_EQ(ViewObjectSize(&window, Gradient(screen.width() + 50, 20)), QSize(screen.width(), 20));
  EXPECT_EQ(ViewObjectSize(&window, Gradient(screen.width(), screen.height())), screen);
  EXPECT_EQ(ViewObjectSize(&window, Gradient(30, 20)), QSize(30, 20));
}

TEST(ObjectDlgView, EditsReachTheLogicAndItsTextsReachTheControls) {
  platform::testing::TempDir folder;
  testing::ScriptedPrompts prompts;
  // The library works on the main window's controls, so it gets a recording host of its own, apart
  // from the view under test.
  testing::RecordingControlHost libraryHost(MainWindowLayout());
  CObjectLibrary library(libraryHost, prompts, folder.Path() + "/");
  ObjectDlgEnvironment env{prompts, library, folder.Path() + "/", nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr};
  ObjectDlgView view(nullptr);
  CObjectDlg dialog(view.Controls(), view, env, ObjectDlgMode::Capture,
                    ObjectDlgFields{"", "Object01", "", kCentimeters, "", ""}, Gradient(8, 8));
  // This must come before OnInitDialog and the edits below, so that the view can pass changes on
  // to the logic.
  view.SetDialog(&dialog);
  dialog.OnInitDialog();
  EXPECT_TRUE(view.Controls().UnknownIds().empty());
  EXPECT_EQ(view.windowTitle(), QString("Capture Object"));
  auto* name = view.findChild<QLineEdit*>("control-1021");
  auto* image = view.findChild<QLineEdit*>("control-1022");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->text(), QString("objects\\Object01.bmp"));
  // Setting the text is enough to start the chain: the view reports the change, and the logic
  // builds the picture's path from the new name.
  name->setText("Cup");
  EXPECT_EQ(image->text(), QString("objects\\Cup.bmp"));
  EXPECT_FALSE(view.findChild<QPushButton*>("control-1024")->isEnabled());
  view.findChild<QPushButton*>("control-1")->click();  // no distance yet
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kDistanceMissing});
  // The dialog is declared after the view and destroyed before it, so the view must let go of it
  // first.
  view.SetDialog(nullptr);
}

}  // namespace
}  // namespace orvo::app::ui
