#pragma once
// The API In Use dialog on Qt Widgets, built from its table. Modal, without a close button;
// Esc and closing the window do nothing. It ends through Disconnect, through its owner (the
// client left) or through a rejection from outside (the program's close on a signal), which
// counts as ended by its owner.

#include <QWidget>

#include "remote/api_in_use_dialog.h"

namespace orvo::remote::ui {

class QtApiInUseDialogs final : public ApiInUseDialogs {
 public:
  explicit QtApiInUseDialogs(QWidget* owner) : m_owner(owner) {}
  ApiInUseResult RunApiInUse(const std::function<void(ApiInUseDialog*)>& opened) override;

 private:
  QWidget* m_owner;
};

}  // namespace orvo::remote::ui
