// The API In Use dialog on Qt: Esc and closing the window do nothing; Disconnect ends it with the
// box's value; its owner's End and an outside rejection (the close on a signal) end it without.

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include "app/indicators/help_topics.h"
#include "app/ui/dialog_help.h"
#include "remote/ui/qt_api_in_use_dialog.h"

namespace orvo::remote::ui {
namespace {

QDialog* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == kApiInUseCaption) return dialog;
  }
  return nullptr;
}

// Runs the dialog; `act` runs once it shows, with its handle.
ApiInUseResult RunDialog(const std::function<void(QDialog&, ApiInUseDialog&)>& act) {
  QtApiInUseDialogs dialogs(nullptr);
  ApiInUseDialog* handle = nullptr;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QDialog* dialog = OpenDialog();
    if (dialog == nullptr || handle == nullptr) return;
    poll.stop();
    act(*dialog, *handle);
  });
  poll.start();
  return dialogs.RunApiInUse([&](ApiInUseDialog* dialog) { handle = dialog; });
}

TEST(QtApiInUseDialogTest, OnlyDisconnectOrItsOwnerEndIt) {
  // Esc and a close request are ignored; then Disconnect with the box checked.
  const ApiInUseResult disabled = RunDialog([](QDialog& dialog, ApiInUseDialog&) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    dialog.close();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QString(kApiInUseCaption));
    auto* box = dialog.findChild<QCheckBox*>(QString("control-%1").arg(kIdDisableApiControl));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    dialog.findChild<QPushButton*>(QString("control-%1").arg(kIdDisconnect))->click();
  });
  EXPECT_TRUE(disabled.disconnect);
  EXPECT_TRUE(disabled.disableApiControl);

  const ApiInUseResult plain = RunDialog([](QDialog& dialog, ApiInUseDialog&) {
    dialog.findChild<QPushButton*>(QString("control-%1").arg(kIdDisconnect))->click();
  });
  EXPECT_TRUE(plain.disconnect);
  EXPECT_FALSE(plain.disableApiControl);

  const ApiInUseResult left = RunDialog([](QDialog&, ApiInUseDialog& handle) { handle.End(); });
  EXPECT_FALSE(left.disconnect);

  const ApiInUseResult signalled = RunDialog([](QDialog& dialog, ApiInUseDialog&) { dialog.reject(); });
  EXPECT_FALSE(signalled.disconnect);
}

TEST(QtApiInUseDialogTest, F1AsksForItsOwnHelp) {
  std::uint32_t asked = 0;
  app::ui::DialogHelpFilter filter([&asked](std::uint32_t data, unsigned command) {
    if (command == app::HELP_CONTEXT) asked = data;
  });
  RunDialog([](QDialog& dialog, ApiInUseDialog& handle) {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f1);
    handle.End();
  });
  EXPECT_EQ(asked, app::kHelpDialogBase + kApiInUseTemplate);
  EXPECT_EQ(app::HelpPageOf(asked, app::HELP_CONTEXT), "text-interface.html");
}

}  // namespace
}  // namespace orvo::remote::ui
