/*
 * Opens progress windows through QtProgressWindows and inspects them from outside, finding their
 * child widgets by object name. Range, position and text are set on the object that Open returns,
 * and its Pump lets timers and the window's own cancel input run in the middle of a blocking step.
 * That object also decides how long the window stays on screen: a cancel request leaves it
 * visible, and destroying the object takes it away.
 */
#include "app/ui/progress_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/ui/qt_gui_dispatcher.h"

namespace orvo::app::ui {
namespace {

// Only visible top-level windows count, so null means that no progress window is on screen. With
// several open it would return whichever Qt lists first, which is why the tests keep one open at a
// time.
QProgressBar* Bar() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* bar = w->findChild<QProgressBar*>("progressBar"); bar != nullptr && w->isVisible()) return bar;
  }
  return nullptr;
}

TEST(ProgressDialogsTest, TheBarMovesAndTimersRunWhileAStepPumps) {
  QWidget owner;
  QtGuiDispatcher dispatcher;
  QtProgressWindows windows(&owner, dispatcher);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  // A timer with interval 0 fires whenever the event loop runs, so a single pump is enough to
  // raise the count.
  timer.start(0);
  {
    auto window = windows.Open(ProgressKind::Training);
    QProgressBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->window()->findChild<QLabel*>("progressText")->text(), "Training, please wait...");
    window->SetRange(3);
    for (int done = 1; done <= 3; ++done) {
      window->SetPosition(done);
      // Read anew for each step, so that every pump has to run the timer itself and cannot pass on
      // an earlier tick.
      const int before = ticks;
      window->Pump();  // as training does between two objects
      EXPECT_GT(ticks, before);
      EXPECT_EQ(bar->value(), done);
      EXPECT_EQ(bar->maximum(), 3);
    }
    window->SetText("Saving model file...");
    EXPECT_EQ(bar->window()->findChild<QLabel*>("progressText")->text(), "Saving model file...");
  }
  EXPECT_EQ(Bar(), nullptr);  // the window went with its object
}

TEST(ProgressDialogsTest, AnEmptyRangeNeverDivides) {
  QWidget owner;
  QtGuiDispatcher dispatcher;
  QtProgressWindows windows(&owner, dispatcher);
  auto window = windows.Open(ProgressKind::LoadingModel);
  // A share worked out as position / range would be 0 / 0 here; the bar is expected to stay at 0.
  window->SetRange(0);
  window->SetPosition(0);
  window->Pump();
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->value(), 0);
}

// A click in the middle of the widget, as the window system delivers it: to its window.
void PostClick(QWidget& widget) {
  // A widget's window has a handle only once the native window exists, so the widget must have
  // been shown before.
  QWindow* window = widget.window()->windowHandle();
  ASSERT_NE(window, nullptr);
  // The event goes to the window, so the point is in window coordinates: a button of 80 by 30 at
  // (10, 10) is hit at (50, 25).
  const QPointF at = widget.mapTo(widget.window(), QPointF(widget.width() / 2.0, widget.height() / 2.0));
  const QPointF global = widget.window()->mapToGlobal(at);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The queue owns a posted event and deletes it after delivery. The button state is the one
    // after the event, hence no button on release.
    QCoreApplication::postEvent(window, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                        Qt::NoModifier));
  }
}

// The training window's Cancel button and its closing ask training to stop; the pump still
// drops the input of every other window.
TEST(ProgressDialogsTest, TrainingCanBeCancelledFromItsWindow) {
  QWidget owner;
  QPushButton other(QStringLiteral("other"));
  other.show();
  int otherClicks = 0;
  QObject::connect(&other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
  QtGuiDispatcher dispatcher;
  QtProgressWindows windows(&owner, dispatcher);
  // Each round opens a new window, so a request made in the first round cannot satisfy the second.
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "closed" : "Cancel");
    auto window = windows.Open(ProgressKind::Training);
    ASSERT_NE(Bar(), nullptr);
    QWidget* dialog = Bar()->window();
    auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    // This click is already queued when the pump starts; it must neither reach the other window
    // nor count as a cancel.
    PostClick(other);
    window->Pump();
    EXPECT_FALSE(window->CancelRequested());
    if (byClose) {
      QCoreApplication::postEvent(dialog, new QCloseEvent);
    } else {
      PostClick(*cancel);
    }
    window->Pump();
    EXPECT_TRUE(window->CancelRequested());
    EXPECT_TRUE(dialog->isVisible());  // it goes with its object
  }
  EXPECT_EQ(otherClicks, 0);
  // Loading cannot stop half-way: that window has no Cancel.
  auto loading = windows.Open(ProgressKind::LoadingModel);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->window()->findChild<QPushButton*>("cancelButton"), nullptr);
}

}  // namespace
}  // namespace orvo::app::ui
