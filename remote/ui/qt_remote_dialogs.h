#pragma once
// The remote-control wait dialogs and the password prompt on Qt Widgets, built from their
// tables. Modal; Esc, the close button and Cancel end them with Cancel, as does the program's
// close on a signal (it rejects every modal dialog).

#include <QWidget>

#include "remote/remote_dialogs.h"
#include "remote/wait_dialogs.h"

namespace orvo::remote::ui {

class QtRemoteDialogs final : public RemoteDialogs, public RemoteWaitDialogs {
 public:
  explicit QtRemoteDialogs(QWidget* owner) : m_owner(owner) {}

  int RunConnecting(const std::string& address, const std::function<void(WaitDialog*)>& opened) override;
  std::optional<std::string> RunEnterPassword(const std::string& address) override;
  int RunDisconnecting(const std::function<void(WaitDialog*)>& opened,
                       std::optional<std::chrono::milliseconds> limit) override;
  // Downloading Image, Downloading Features, Retrieving Settings.
  int RunWaitDialog(WaitKind kind, const std::function<void(WaitDialog*)>& opened) override;

 private:
  QWidget* m_owner;
};

}  // namespace orvo::remote::ui
