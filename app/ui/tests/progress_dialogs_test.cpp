#include "app/ui/progress_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/ui/qt_gui_dispatcher.h"

namespace orvo::app::ui {
namespace {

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
  timer.start(0);
  {
    auto window = windows.Open(ProgressKind::Training);
    QProgressBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->window()->findChild<QLabel*>("progressText")->text(), "Training, please wait...");
    window->SetRange(3);
    for (int done = 1; done <= 3; ++done) {
      window->SetPosition(done);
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
  window->SetRange(0);
  window->SetPosition(0);
  window->Pump();
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->value(), 0);
}

}  // namespace
}  // namespace orvo::app::ui
