/*
 * Drives the control host that belongs to a main window view. The program logic's side addresses
 * controls by number through the host, while the user's side is played by acting on the Qt widgets
 * directly. A change made on one side is read back from the other, or through the host again. The
 * fixture builds a new view for each test, so no text, items or checks carry over.
 */
#include "app/ui/qt_control_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include "app/main_window/control_ids.h"
#include "app/ui/display_text.h"
#include "app/ui/main_window_view.h"

namespace orvo::app::ui {
namespace {

class QtControlHostTest : public ::testing::Test {
 protected:
  template <class T>
  T* Widget(int id) {
    // T has to be the widget's class or a base of it: qobject_cast gives null for any other, and
    // the callers use the result without a check.
    return qobject_cast<T*>(m_view.Controls().Widget(id));
  }
  CMainWindowView m_view;
  // Must stay below m_view: members are initialised in declaration order, and this reference is
  // taken from the view.
  QtControlHost& m_host = m_view.Controls();
};

TEST_F(QtControlHostTest, TextGoesBothWaysBetweenTheLogicAndTheWidgets) {
  m_host.SetText(ids::kReceiveSender, "robot@example.org");
  EXPECT_EQ(Widget<QLineEdit>(ids::kReceiveSender)->text(), QStringLiteral("robot@example.org"));
  Widget<QLineEdit>(ids::kReceiveSubject)->setText(QStringLiteral("Grüße"));  // typed by the user
  // The literal is split before the e because a hex escape takes in every hex digit that follows,
  // and e is one.
  EXPECT_EQ(m_host.GetText(ids::kReceiveSubject), "Gr\xc3\xbc\xc3\x9f" "e");
  m_host.SetText(ids::kRunFileName, "first\nsecond");
  EXPECT_EQ(m_host.GetText(ids::kRunFileName), "first\nsecond");
  // Bytes that are not UTF-8 are shown as Windows-1252.
  m_host.SetText(ids::kSendSubject, "Caf\xe9 \x80");
  // 0xE9 opens a three-byte UTF-8 sequence but a space follows, so the text is not valid UTF-8. In
  // Windows-1252 0xE9 is é and 0x80 is the euro sign.
  EXPECT_EQ(Widget<QLineEdit>(ids::kSendSubject)->text(), QString::fromUtf8("Café €"));
}

TEST_F(QtControlHostTest, ItemsSelectionsChecksAndStates) {
  for (const char* item : {"Forward", "Backward", "Right", "Left"}) m_host.AddItem(ids::kMoveDirection, item);
  EXPECT_EQ(m_host.ItemCount(ids::kMoveDirection), 4);
  EXPECT_EQ(m_host.GetSelection(ids::kMoveDirection), -1);  // adding selects nothing
  m_host.SetSelection(ids::kMoveDirection, 2);
  EXPECT_EQ(m_host.GetText(ids::kMoveDirection), "Right");
  Widget<QComboBox>(ids::kMoveDirection)->setCurrentIndex(3);  // chosen by the user
  EXPECT_EQ(m_host.GetSelection(ids::kMoveDirection), 3);
  m_host.DeleteItem(ids::kMoveDirection, 0);
  // Deleting the first item moves the others down by one, so Backward goes from index 1 to 0.
  EXPECT_EQ(m_host.ItemText(ids::kMoveDirection, 0), "Backward");
  m_host.ResetItems(ids::kMoveDirection);
  EXPECT_EQ(m_host.ItemCount(ids::kMoveDirection), 0);

  for (int i = 0; i < 12; ++i) m_host.AddItem(ids::kLogList, "line " + std::to_string(i));
  m_host.SetTopIndex(ids::kLogList, 7);
  EXPECT_EQ(Widget<QListWidget>(ids::kLogList)->count(), 12);

  // A set of radio buttons keeps one checked, yet can be cleared to none.
  m_host.SetCheck(ids::kMoveRotateToward, true);
  m_host.SetCheck(ids::kMoveFixed, true);
  EXPECT_FALSE(m_host.GetCheck(ids::kMoveRotateToward));
  // Qt itself refuses to uncheck the checked button of an exclusive group, so a plain
  // setChecked(false) would not be enough there.
  m_host.SetCheck(ids::kMoveFixed, false);
  EXPECT_FALSE(m_host.GetCheck(ids::kMoveFixed));
  Widget<QAbstractButton>(ids::kConditionSight)->click();  // clicked by the user
  EXPECT_TRUE(m_host.GetCheck(ids::kConditionSight));

  m_host.Enable(ids::kRun, false);
  EXPECT_FALSE(m_host.IsEnabled(ids::kRun));
  EXPECT_FALSE(m_host.IsVisible(ids::kTabNameEdits[0]));  // tab-name edits start hidden
  m_host.Show(ids::kTabNameEdits[0], true);
  // The view is not shown in this test, so the host has to report the control's own state;
  // QWidget::isVisible is false while a parent is hidden.
  EXPECT_TRUE(m_host.IsVisible(ids::kTabNameEdits[0]));
  EXPECT_TRUE(m_host.UnknownIds().empty());
  m_host.SetText(4242, "nowhere");
  EXPECT_EQ(m_host.UnknownIds(), (std::set<int>{4242}));
}

TEST_F(QtControlHostTest, FocusIsReportedByControlId) {
  m_view.show();
  // A widget holds the keyboard focus only while its window is active, so showing and activating
  // come before SetFocus.
  QApplication::setActiveWindow(&m_view);
  m_host.SetFocus(ids::kSendTo);
  EXPECT_EQ(m_host.GetFocus(), ids::kSendTo);
  m_view.hide();
}

}  // namespace
}  // namespace orvo::app::ui
