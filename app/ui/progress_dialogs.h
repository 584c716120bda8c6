#pragma once
// The training and model-loading progress windows on Qt: small modeless frameless dialogs over
// the main window with a progress bar and a line of text. Pumping lets Qt handle everything
// but keyboard and mouse input, so the window repaints and timers run during a long step.

#include <QWidget>

#include <memory>

#include "app/recognition/progress_window.h"

namespace orvo::app::ui {

class QtProgressWindows final : public ProgressWindows {
 public:
  explicit QtProgressWindows(QWidget* owner) : m_owner(owner) {}
  std::unique_ptr<ProgressWindow> Open(ProgressKind kind) override;

 private:
  QWidget* m_owner;
};

}  // namespace orvo::app::ui
