/*
 * Lays out the three remote-control dialogs as constant control tables with matching sizes, and
 * builds the two texts that contain an address. The table functions return views of static arrays,
 * so a returned span stays valid for the whole run. The tables themselves hold no address: the
 * Connecting label starts empty and the password label holds the raw format, while the finished
 * texts come from CConnectingText::Next and PasswordPromptText.
 */
#include "remote/remote_dialogs.h"

#include "platform/number_text.h"

namespace orvo::remote {

using app::ControlKind;
using app::ControlSpec;
using app::Rect;

namespace {

// Dialog units turned into pixels at the usual 1.5 / 1.625 ratio, rounded.
constexpr ControlSpec kConnecting[] = {
    {kIdConnectingText, ControlKind::Label, "", Rect{11, 11, 240, 20}, {}, 0, 0, false},
    {kIdCancel, ControlKind::PushButton, "Cancel", Rect{91, 40, 80, 24}},
};

constexpr ControlSpec kEnterPassword[] = {
    {kIdPasswordText, ControlKind::Label, kPasswordTextFormat, Rect{11, 11, 280, 48}, {}, 0, 0, false},
    {0, ControlKind::Label, "Please enter the correct password:", Rect{11, 62, 280, 18}, {}, 0, 0, false},
    {kIdPasswordEdit, ControlKind::Edit, "", Rect{11, 82, 280, 22}},
    {kIdOk, ControlKind::PushButton, "OK", Rect{120, 114, 80, 24}},
    {kIdCancel, ControlKind::PushButton, "Cancel", Rect{210, 114, 80, 24}},
};

constexpr ControlSpec kDisconnecting[] = {
    {0, ControlKind::Label, kDisconnectingText, Rect{11, 11, 300, 80}, {}, 0, 0, false},
    {kIdCancel, ControlKind::PushButton, "Cancel", Rect{121, 100, 80, 24}},
};

}  // namespace

std::span<const ControlSpec> ConnectingDialogTable() { return kConnecting; }
std::span<const ControlSpec> EnterPasswordDialogTable() { return kEnterPassword; }
std::span<const ControlSpec> DisconnectingDialogTable() { return kDisconnecting; }
Rect ConnectingDialogSize() { return {0, 0, 262, 75}; }
Rect EnterPasswordDialogSize() { return {0, 0, 302, 149}; }
Rect DisconnectingDialogSize() { return {0, 0, 322, 135}; }

// The count is used before it advances, so successive calls show 0, 1, 2, 3 and again 0 dots.
std::string CConnectingText::Next() {
  std::string text = "Connecting to " + m_address + std::string(static_cast<std::size_t>(m_dots), '.');
  m_dots = (m_dots + 1) % 4;
  return text;
}

// The format has 50 characters besides the address, so 64 extra covers them and the NUL.
std::string PasswordPromptText(const std::string& address) {
  return platform::FormatC(address.size() + 64, kPasswordTextFormat, address.c_str());
}

}  // namespace orvo::remote
