#pragma once
// The Sending Email dialog on Qt: the table of template 294 (a text and Cancel) as widgets, a
// one-second timer, and the dialog's logic driving it. Shown modally while email is switched
// off with mail still waiting.

#include <QWidget>

#include "email/mail_manager.h"

namespace orvo::app::ui {

// Runs the dialog over `parent` until the manager has sent everything or Cancel is pressed.
void RunSendingEmailDialog(QWidget* parent, email::CMailManager& manager);

}  // namespace orvo::app::ui
