/*
 * Connects a modal Qt dialog with the logic object that watches the mail being sent. Timer ticks
 * and Cancel go from the view to the logic; the logic uses the view to change controls, set timers
 * and end the dialog. The two need each other, so the view is built first and gets its pointer to
 * the logic afterwards, and the pointer is cleared before the logic goes away.
 */
#include "behaviors/ui/sending_email_view.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

#include "app/ui/dialog_timers.h"
#include "app/ui/modal_dialog_view.h"
#include "app/ui/qt_control_host.h"
#include "behaviors/email_behaviors.h"

namespace orvo::app::ui {
namespace {

class SendingEmailView final : public ModalDialogView {
 public:
  explicit SendingEmailView(QWidget* parent)
      : ModalDialogView(parent), m_timers([this](int id) {
          if (m_dialog != nullptr) m_dialog->OnTimer(id);
        }) {
    setObjectName(QStringLiteral("SendingEmailDialog"));
    setFixedSize(254, 124);
    m_controls = std::make_unique<QtControlHost>(
        BuildDialogWidgets(behaviors::SendingEmailDialogTable(),
                           [this](const ControlSpec& spec) {
                             QWidget* widget = BuildPlainControl(spec, this);
                             if (auto* label = qobject_cast<QLabel*>(widget)) label->setWordWrap(true);
                             if (auto* button = qobject_cast<QPushButton*>(widget)) {
                               connect(button, &QPushButton::clicked, this, [this] { reject(); });
                             }
                             return widget;
                           }),
        std::map<int, QButtonGroup*>{});
  }

  ControlHost& Controls() { return *m_controls; }
  void SetDialog(behaviors::CSendingEmailDlg* dialog) { m_dialog = dialog; }
  void SetTimer(int id, int periodMs) override { m_timers.Set(id, periodMs); }
  void KillTimer(int id) override { m_timers.Kill(id); }
  void EndDialog(int result) override {
    // Remembered because the logic may end the dialog before exec is called, and exec would show
    // it again.
    m_ended = true;
    done(result);
  }
  bool Ended() const { return m_ended; }
  // Cancel, Escape and the close box arrive here. The view does not close by itself; the logic
  // decides and calls EndDialog.
  void reject() override {
    if (m_dialog != nullptr) m_dialog->OnCancel();
  }

 private:
  std::unique_ptr<QtControlHost> m_controls;
  behaviors::CSendingEmailDlg* m_dialog = nullptr;
  DialogTimers m_timers;
  bool m_ended = false;
};

}  // namespace

void RunSendingEmailDialog(QWidget* parent, email::CMailManager& manager) {
  SendingEmailView view(parent);
  behaviors::CSendingEmailDlg dialog(view.Controls(), view, manager);
  // Set before OnInitDialog, so ticks of a timer started there reach the logic.
  view.SetDialog(&dialog);
  dialog.OnInitDialog();
  if (!view.Ended()) view.exec();  // nothing left to send: it ended at once
  dialog.OnDestroy();
  view.SetDialog(nullptr);
}

}  // namespace orvo::app::ui
