#pragma once
// SIGINT and SIGTERM close the program whatever dialog is open. From the signal on, every modal
// dialog is ended as Cancel (rejected), and so is any that opens later; once the GUI thread is
// back in the main window's own loop (no dialog's loop left on the stack), the main window runs
// its close steps, and when it stays open even so (a question answered Cancel), it is ended.
// A signal that comes before the main window runs closes it as soon as it does. GUI thread.

#include <QTimer>

#include "app/ui/termination_signals.h"

namespace orvo::app {
class CMainDlg;
}

namespace orvo::app::ui {

class CMainWindowView;

class SignalClose final {
 public:
  // Takes over the two signals; the main window's loop is the next one this thread enters.
  SignalClose();

  // The main window once it runs (both set), or none (both null).
  void SetWindow(CMainDlg* dialog, CMainWindowView* view);

 private:
  void Step();

  CMainDlg* m_dialog = nullptr;
  CMainWindowView* m_view = nullptr;
  const int m_windowLoopLevel;
  bool m_requested = false;
  bool m_closeAsked = false;
  QTimer m_repeat;  // ends dialogs opened after the signal, and retries the close
  TerminationSignals m_signals;  // last: its handler uses the members above
};

}  // namespace orvo::app::ui
