#pragma once
// The controller debug window on Qt: a small modeless dialog without a parent, built from its
// table with each control's label above it. It forwards its events to the logic
// (CControllerDebugDlg) and is the logic's frame; the close box and Escape hide it, Enter
// changes the chosen tuning value. It keeps no state the logic reads.

#include <QDialog>

#include <memory>

#include "app/dialog/modeless_frame.h"
#include "app/ui/dialog_timers.h"
#include "app/ui/qt_control_host.h"

namespace orvo::app {
class CControllerDebugDlg;
}

namespace orvo::app::ui {

class ControllerDebugView final : public QDialog, public ModelessFrame {
 public:
  ControllerDebugView();
  ~ControllerDebugView() override;

  QtControlHost& Controls() { return *m_controls; }
  // The logic the events go to; null: none (the events are dropped).
  void SetDialog(CControllerDebugDlg* dialog) { m_dialog = dialog; }

  // DialogFrame
  void SetTitle(std::string_view title) override;
  void Invalidate(const Rect& area) override;
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  void Minimize() override;
  void BringToFront() override;
  // A modeless dialog ends by being hidden.
  void EndDialog(int result) override;

  // ModelessFrame
  void ShowWindow(bool visible) override;
  bool IsWindowVisible() const override { return isVisible(); }
  void MoveTo(int x, int y) override;

 protected:
  void accept() override;  // Enter
  void reject() override;  // Escape and the close box

 private:
  QWidget* BuildControl(const ControlSpec& spec);

  std::unique_ptr<QtControlHost> m_controls;
  DialogTimers m_timers;
  CControllerDebugDlg* m_dialog = nullptr;
};

}  // namespace orvo::app::ui
