// The wait dialogs on Qt: their handle is lent before their loop runs, so that an end already
// waiting among the window's messages (a login accepted, or a link closed, while the dialog was
// being built) ends the dialog instead of leaving it open.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "remote/ui/qt_remote_dialogs.h"

namespace orvo::remote::ui {
namespace {

using Opened = std::function<void(WaitDialog*)>;

TEST(QtRemoteDialogsTest, AnEndWaitingBeforeTheDialogRunsEndsIt) {
  struct Row {
    const char* what;
    std::function<int(QtRemoteDialogs&, const Opened&)> run;
    int result;
  };
  const Row rows[] = {
      {"connecting, accepted", [](QtRemoteDialogs& d, const Opened& o) { return d.RunConnecting("127.0.0.1", o); },
       kDialogOk},
      {"connecting, failed", [](QtRemoteDialogs& d, const Opened& o) { return d.RunConnecting("127.0.0.1", o); },
       kDialogFailed},
      {"disconnecting", [](QtRemoteDialogs& d, const Opened& o) { return d.RunDisconnecting(o, std::nullopt); },
       kDialogOk},
      {"retrieving settings",
       [](QtRemoteDialogs& d, const Opened& o) { return d.RunWaitDialog(WaitKind::RetrievingSettings, o); },
       kDialogOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QtRemoteDialogs dialogs(nullptr);
    WaitDialog* handle = nullptr;
    bool ended = false;
    // Waiting before the dialog is made: the first message its loop hands out.
    QTimer::singleShot(0, qApp, [&] {
      if (handle != nullptr) handle->End(row.result);
      ended = handle != nullptr;
    });
    // A dialog that nothing ends is closed as cancelled, so that the case fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) dialog->reject();
      }
    });
    guard.start(20000);
    EXPECT_EQ(row.run(dialogs, [&](WaitDialog* dialog) { handle = dialog; }), row.result);
    EXPECT_TRUE(ended) << "the end came while no handle was lent";
    EXPECT_EQ(handle, nullptr) << "the handle is taken back when the dialog ends";
  }
}

}  // namespace
}  // namespace orvo::remote::ui
