/*
 * Shows the modal API In Use dialog and reports whether the user chose to disconnect and to
 * disable API control. The window is built from a control table, and its handle is lent to the
 * caller through `opened` for as long as it runs. Only the Disconnect button finishes with the
 * accepted code, so an end by the owner or an outside rejection reads as no disconnect.
 */
#include "remote/ui/qt_api_in_use_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/ui/dialog_help.h"

namespace orvo::remote::ui {

namespace {

constexpr int kDisconnected = QDialog::Accepted;

class ApiInUseWindow final : public QDialog, public ApiInUseDialog {
 public:
  // CustomizeWindowHint with only the title hint leaves out the close button and the system menu.
  explicit ApiInUseWindow(QWidget* owner)
      : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QString::fromUtf8(kApiInUseCaption));
    app::ui::SetDialogHelpTemplate(this, kApiInUseTemplate);
    const app::Rect size = ApiInUseDialogSize();
    setFixedSize(size.width, size.height);
    for (const app::ControlSpec& spec : ApiInUseDialogTable()) {
      const QString text = QString::fromUtf8(spec.label.data(), static_cast<int>(spec.label.size()));
      QWidget* widget = nullptr;
      if (spec.kind == app::ControlKind::CheckBox) {
        m_disable = new QCheckBox(text, this);
        widget = m_disable;
      } else if (spec.kind == app::ControlKind::PushButton) {
        auto* button = new QPushButton(text, this);
        connect(button, &QPushButton::clicked, this, [this] { done(kDisconnected); });
        widget = button;
      } else {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
      }
      widget->setGeometry(spec.rect.x, spec.rect.y, spec.rect.width, spec.rect.height);
      widget->setObjectName(QString("control-%1").arg(spec.id));
    }
  }
  void End() override { done(QDialog::Rejected); }
  bool DisableChecked() const { return m_disable != nullptr && m_disable->isChecked(); }

 protected:
  // Escape is swallowed because QDialog would otherwise reject the dialog; other keys keep their
  // usual handling.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }
  // Ignoring the event keeps the window open, where QDialog's own handler would reject it.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }

 private:
  QCheckBox* m_disable = nullptr;
};

}  // namespace

ApiInUseResult QtApiInUseDialogs::RunApiInUse(const std::function<void(ApiInUseDialog*)>& opened) {
  ApiInUseWindow dialog(m_owner);
  // Lent before its loop runs: a client that leaves at once still finds it.
  opened(&dialog);
  const int result = dialog.exec();
  opened(nullptr);
  // The box counts only together with Disconnect: ticked but ended by the owner, it gives false
  // for both.
  return ApiInUseResult{result == kDisconnected, result == kDisconnected && dialog.DisableChecked()};
}

}  // namespace orvo::remote::ui
