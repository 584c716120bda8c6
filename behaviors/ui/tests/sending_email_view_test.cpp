// The Sending Email dialog on Qt: its text follows the manager's count, Cancel ends it, and with
// nothing left to send it never opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "behaviors/ui/sending_email_view.h"
#include "behaviors/email_behaviors.h"

namespace orvo::app::ui {
namespace {

// Replaces the manager's outgoing count with a plain field, so a test sets the number the dialog
// reads without queueing any mail.
class CountingManager final : public email::CMailManager {
 public:
  explicit CountingManager(email::CMailbox* box) : CMailManager(box) {}
  int GetOutgoingCount() override { return count; }
  int count = 0;
};

// RunSendingEmailDialog hands out no pointer to its dialog, so the dialog is looked up by object
// name among the top-level widgets. Null means that none is visible.
QWidget* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("SendingEmailDialog") && widget->isVisible()) return widget;
  }
  return nullptr;
}

TEST(SendingEmailView, ShowsTheCountAndCancelEndsIt) {
  email::CMailbox box;
  CountingManager manager(&box);
  manager.count = 2;
  QString shown;
  // Queued first because the call below blocks while the dialog is open. The label's text is
  // copied out before the click that ends the dialog.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    shown = dialog->findChild<QLabel*>(QStringLiteral("control-1036"))->text();
    dialog->findChild<QPushButton*>(QStringLiteral("control-2"))->click();
  });
  RunSendingEmailDialog(nullptr, manager);
  EXPECT_EQ(shown.toStdString(),
            "2 email messages are being sent.\nPlease wait while they sent, or\nclick Cancel to discard them.");
  EXPECT_EQ(OpenDialog(), nullptr);
  manager.Stop();
}

TEST(SendingEmailView, NothingLeftToSendNeverOpensIt) {
  email::CMailbox box;
  CountingManager manager(&box);
  // The count is still 0. No timer is set to press Cancel, so the call has to come back by itself.
  RunSendingEmailDialog(nullptr, manager);  // returns at once
  EXPECT_EQ(OpenDialog(), nullptr);
  manager.Stop();
}

}  // namespace
}  // namespace orvo::app::ui
