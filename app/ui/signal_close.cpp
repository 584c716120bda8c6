#include "app/ui/signal_close.h"

#include <QApplication>
#include <QDialog>
#include <QThread>

#include "app/main_window/main_dlg.h"
#include "app/ui/main_window_view.h"

namespace orvo::app::ui {
namespace {

constexpr int kRepeatMs = 20;

// Ends every shown modal window: a dialog as if Cancel was chosen, any other by closing it.
void EndModalDialogs() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowModality() == Qt::NonModal) continue;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->reject();
    } else {
      window->close();
    }
  }
}

}  // namespace

SignalClose::SignalClose()
    : m_windowLoopLevel(QThread::currentThread()->loopLevel() + 1), m_signals([this](int) {
        m_requested = true;
        m_repeat.start();
        Step();
      }) {
  m_repeat.setInterval(kRepeatMs);
  QObject::connect(&m_repeat, &QTimer::timeout, [this] { Step(); });
}

void SignalClose::SetWindow(CMainDlg* dialog, CMainWindowView* view) {
  m_dialog = dialog;
  m_view = view;
  if (m_requested) Step();
}

void SignalClose::Step() {
  EndModalDialogs();
  // Inside a dialog's loop the window must not go yet: the code that opened the dialog runs
  // on when its loop returns.
  if (m_dialog == nullptr || m_view == nullptr || m_view->Result()) return;
  if (QThread::currentThread()->loopLevel() > m_windowLoopLevel) return;
  if (!m_closeAsked) {
    m_closeAsked = true;
    // Posted, not run here: the close steps may ask a question (unsaved behaviours), and a
    // timer does not fire again while its own handler runs, so the box would never be ended.
    QMetaObject::invokeMethod(
        &m_repeat,
        [this] {
          if (m_dialog != nullptr) m_dialog->OnClose();
        },
        Qt::QueuedConnection);
  } else {
    m_view->EndDialog(0);
  }
}

}  // namespace orvo::app::ui
