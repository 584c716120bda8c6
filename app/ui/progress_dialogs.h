#pragma once
// The training and model-loading progress windows on Qt: small modeless frameless dialogs over
// the main window with a progress bar and a line of text. Pumping is the GUI dispatcher's
// message pump: Qt handles everything but keyboard and mouse input (which is dropped), so the
// window repaints and timers and queued messages run during a long step.

#include <QWidget>

#include <memory>

#include "app/recognition/progress_window.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app::ui {

class QtProgressWindows final : public ProgressWindows {
 public:
  QtProgressWindows(QWidget* owner, platform::GuiDispatcher& dispatcher)
      : m_owner(owner), m_dispatcher(dispatcher) {}
  std::unique_ptr<ProgressWindow> Open(ProgressKind kind) override;

 private:
  QWidget* m_owner;
  platform::GuiDispatcher& m_dispatcher;
};

}  // namespace orvo::app::ui
