#pragma once
// The remote-control wait dialogs and the password prompt, as tables the window toolkit
// builds (resources 324 Connecting, 331 Enter Password, 328 Disconnecting), their logic, and
// the service that runs them modally beside the prompts.
//
// A wait dialog does not end itself: while it is open its owner keeps its handle, and the
// connection handlers end it (Cancel ends it too). GUI thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/dialog/dialog_table.h"

namespace orvo::remote {

// Results of the wait dialogs.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
inline constexpr int kDialogFailed = 4;

// Control ids.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdPasswordEdit = 1087;
inline constexpr int kIdConnectingText = 1244;
inline constexpr int kIdPasswordText = 1254;

inline constexpr const char* kConnectingCaption = "Connecting";
inline constexpr const char* kEnterPasswordCaption = "Enter Password";
inline constexpr const char* kDisconnectingCaption = "Disconnecting";
inline constexpr const char* kPasswordTextFormat = "Unable to connect to %s.\nThe password is incorrect.\n";
inline constexpr const char* kDisconnectingText =
    "Please wait while you are disconnected from the remote system. \n\nNote that using the Cancel or close "
    "buttons may result in loss of your most recent setting changes.";

std::span<const app::ControlSpec> ConnectingDialogTable();
std::span<const app::ControlSpec> EnterPasswordDialogTable();
std::span<const app::ControlSpec> DisconnectingDialogTable();
app::Rect ConnectingDialogSize();
app::Rect EnterPasswordDialogSize();
app::Rect DisconnectingDialogSize();

// The Connecting dialog's text: "Connecting to <address>" and 0 to 3 dots, one more each
// 500 ms tick, then none again.
class CConnectingText {
 public:
  explicit CConnectingText(std::string address) : m_address(std::move(address)) {}
  // The text to show now; advances the dot counter.
  std::string Next();

 private:
  std::string m_address;
  int m_dots = 0;
};

// The Enter Password dialog's text for an address.
std::string PasswordPromptText(const std::string& address);

// An open wait dialog as its owner sees it.
class WaitDialog {
 public:
  virtual ~WaitDialog() = default;
  virtual void End(int result) = 0;
};

class RemoteDialogs {
 public:
  virtual ~RemoteDialogs() = default;
  // Runs the Connecting dialog for the address; `opened` gets its handle when it opens and
  // null when it closes. kDialogOk, kDialogCancel or kDialogFailed.
  virtual int RunConnecting(const std::string& address, const std::function<void(WaitDialog*)>& opened) = 0;
  // The typed password; nullopt when cancelled.
  virtual std::optional<std::string> RunEnterPassword(const std::string& address) = 0;
  // Runs the Disconnecting dialog (`opened` as above: it sends the logout); with a limit, the
  // dialog ends with Cancel when it has not been ended before.
  virtual int RunDisconnecting(const std::function<void(WaitDialog*)>& opened,
                               std::optional<std::chrono::milliseconds> limit) = 0;
};

}  // namespace orvo::remote
