#pragma once
// A modal dialog's window as its logic's frame: the title, repaints, minimising and raising,
// and EndDialog ending the modal run with the result. Modal dialogs here use no timers.

#include <QDialog>

#include "app/dialog/dialog_frame.h"
#include "app/ui/dialog_builder.h"
#include "app/ui/display_text.h"

namespace orvo::app::ui {

class ModalDialogView : public QDialog, public DialogFrame {
 public:
  explicit ModalDialogView(QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

  void SetTitle(std::string_view title) override { setWindowTitle(ToDisplay(title)); }
  void Invalidate(const Rect& area) override { update(ToQRect(area)); }
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void Minimize() override { showMinimized(); }
  void BringToFront() override { raise(); }
  void EndDialog(int result) override { done(result); }
};

}  // namespace orvo::app::ui
