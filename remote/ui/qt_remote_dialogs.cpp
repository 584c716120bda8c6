#include "remote/ui/qt_remote_dialogs.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <optional>

namespace orvo::remote::ui {

namespace {

// A modal dialog from a table, ended by its owner through WaitDialog.
class TableDialog final : public QDialog, public WaitDialog {
 public:
  TableDialog(QWidget* owner, const char* caption, app::DialogTable table, app::Rect size)
      : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    setWindowTitle(QString::fromUtf8(caption));
    setFixedSize(size.width, size.height);
    for (const app::ControlSpec& spec : table) {
      QWidget* widget = nullptr;
      switch (spec.kind) {
        case app::ControlKind::Edit: {
          auto* edit = new QLineEdit(this);
          edit->setEchoMode(QLineEdit::Password);
          widget = edit;
          break;
        }
        case app::ControlKind::PushButton: {
          auto* button = new QPushButton(QString::fromUtf8(spec.label.data(), static_cast<int>(spec.label.size())), this);
          const int id = spec.id;
          connect(button, &QPushButton::clicked, this, [this, id] { done(id == kIdOk ? kDialogOk : kDialogCancel); });
          if (id == kIdOk) button->setDefault(true);
          widget = button;
          break;
        }
        default: {
          auto* label = new QLabel(QString::fromUtf8(spec.label.data(), static_cast<int>(spec.label.size())), this);
          label->setWordWrap(true);
          label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
          widget = label;
        }
      }
      widget->setGeometry(spec.rect.x, spec.rect.y, spec.rect.width, spec.rect.height);
      widget->setObjectName(QString("control-%1").arg(spec.id));
      if (spec.id != 0) m_controls[spec.id] = widget;
    }
  }
  // An end that comes before the dialog's loop runs is kept until it does.
  void End(int result) override {
    if (m_running) {
      done(result);
    } else {
      m_pendingEnd = result;
    }
  }
  // Called from within the dialog's loop: from now on an end ends it at once.
  void Running() {
    m_running = true;
    if (m_pendingEnd) done(*m_pendingEnd);
  }
  void reject() override { done(kDialogCancel); }
  template <class T>
  T* Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : qobject_cast<T*>(found->second);
  }

 private:
  std::map<int, QWidget*> m_controls;
  bool m_running = false;
  std::optional<int> m_pendingEnd;
};

// Runs the dialog with its handle lent to `opened` while it is open. The handle is lent before
// the dialog's loop runs: that loop also hands out the messages that end the dialog (a login
// accepted while the dialog was being built), and one of them may come first.
int RunWait(TableDialog& dialog, const std::function<void(WaitDialog*)>& opened) {
  opened(&dialog);
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.Running(); });
  const int result = dialog.exec();
  opened(nullptr);
  return result;
}

}  // namespace

int QtRemoteDialogs::RunConnecting(const std::string& address, const std::function<void(WaitDialog*)>& opened) {
  TableDialog dialog(m_owner, kConnectingCaption, ConnectingDialogTable(), ConnectingDialogSize());
  CConnectingText text(address);
  QLabel* label = dialog.Control<QLabel>(kIdConnectingText);
  auto show = [&] {
    if (label != nullptr) label->setText(QString::fromUtf8(text.Next()));
  };
  show();
  QTimer dots;
  QObject::connect(&dots, &QTimer::timeout, &dialog, show);
  dots.start(500);
  return RunWait(dialog, opened);
}

std::optional<std::string> QtRemoteDialogs::RunEnterPassword(const std::string& address) {
  TableDialog dialog(m_owner, kEnterPasswordCaption, EnterPasswordDialogTable(), EnterPasswordDialogSize());
  if (auto* label = dialog.Control<QLabel>(kIdPasswordText)) label->setText(QString::fromUtf8(PasswordPromptText(address)));
  if (dialog.exec() != kDialogOk) return std::nullopt;
  auto* edit = dialog.Control<QLineEdit>(kIdPasswordEdit);
  return edit != nullptr ? edit->text().toStdString() : std::string();
}

int QtRemoteDialogs::RunDisconnecting(const std::function<void(WaitDialog*)>& opened,
                                      std::optional<std::chrono::milliseconds> limit) {
  TableDialog dialog(m_owner, kDisconnectingCaption, DisconnectingDialogTable(), DisconnectingDialogSize());
  if (limit) QTimer::singleShot(static_cast<int>(limit->count()), &dialog, [&dialog] { dialog.End(kDialogCancel); });
  return RunWait(dialog, opened);
}

int QtRemoteDialogs::RunWaitDialog(WaitKind kind, const std::function<void(WaitDialog*)>& opened) {
  TableDialog dialog(m_owner, WaitDialogCaption(kind), WaitDialogTable(kind), WaitDialogSize(kind));
  return RunWait(dialog, opened);
}

}  // namespace orvo::remote::ui
