/*
 * Supplies the fixed layout of a modal dialog: a text label above a check box and a push button,
 * returned as a span over constant static storage, plus the dialog's size.
 */
#include "remote/api_in_use_dialog.h"

namespace orvo::remote {

using app::ControlKind;
using app::ControlSpec;
using app::Rect;

namespace {

constexpr ControlSpec kApiInUse[] = {
    {0, ControlKind::Label, kApiInUseText, Rect{11, 11, 300, 56}, {}, 0, 0, false},
    {kIdDisableApiControl, ControlKind::CheckBox, kDisableApiControlText, Rect{11, 76, 180, 22}},
    {kIdDisconnect, ControlKind::PushButton, kDisconnectText, Rect{220, 74, 90, 24}},
};

}  // namespace

std::span<const ControlSpec> ApiInUseDialogTable() { return kApiInUse; }
Rect ApiInUseDialogSize() { return {0, 0, 322, 110}; }

}  // namespace orvo::remote
