#include "app/ui/progress_dialogs.h"

#include <QCloseEvent>
#include <QInputEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/ui/display_text.h"

namespace orvo::app::ui {
namespace {

// Keyboard and mouse input for any window but `window` is dropped.
class InputOutside final : public QObject {
 public:
  explicit InputOutside(const QWidget& window) : m_window(window) {}
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (dynamic_cast<const QInputEvent*>(event) == nullptr) return false;
    // The window system's input reaches the window first, then the widget under it.
    if (const auto* window = qobject_cast<const QWindow*>(receiver)) return window != m_window.windowHandle();
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget == nullptr || widget->window() != &m_window;
  }

 private:
  const QWidget& m_window;
};

// The dialog: closing it (its Cancel button, or the system's close) asks training to stop;
// the window itself goes only with its object.
class ProgressDialog final : public QDialog {
 public:
  ProgressDialog(QWidget* owner, bool& cancelled)
      : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_cancelled(cancelled) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    m_cancelled = true;
    event->ignore();
  }
  void reject() override { m_cancelled = true; }

 private:
  bool& m_cancelled;
};

class QtProgressWindow final : public ProgressWindow {
 public:
  QtProgressWindow(QWidget* owner, platform::GuiDispatcher& dispatcher, ProgressKind kind)
      : m_dispatcher(dispatcher), m_dialog(owner, m_cancelled), m_cancellable(kind == ProgressKind::Training) {
    m_dialog.setObjectName(kind == ProgressKind::Training ? "trainingDialog" : "loadingModelDialog");
    auto* layout = new QVBoxLayout(&m_dialog);
    m_text = new QLabel(&m_dialog);
    m_text->setObjectName("progressText");
    m_bar = new QProgressBar(&m_dialog);
    m_bar->setObjectName("progressBar");
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    if (m_cancellable) {
      // Training may take long: the objects not trained yet stay untrained.
      auto* cancel = new QPushButton(QStringLiteral("Cancel"), &m_dialog);
      cancel->setObjectName("cancelButton");
      QObject::connect(cancel, &QPushButton::clicked, &m_dialog, [this] { m_cancelled = true; });
      layout->addWidget(cancel, 0, Qt::AlignHCenter);
    }
    SetText(kind == ProgressKind::Training ? kTrainingText : kLoadingModelText);
    // Not shown (the window has no caption), but the window system names the window by it.
    m_dialog.setWindowTitle(ToDisplay(kind == ProgressKind::Training ? kTrainingText : kLoadingModelText));
    m_dialog.setFixedWidth(300);
    m_dialog.show();
    Pump();
  }

  void SetRange(int total) override { m_bar->setRange(0, total > 0 ? total : 1); }
  void SetPosition(int done) override { m_bar->setValue(done); }
  void SetText(std::string_view text) override { m_text->setText(ToDisplay(text)); }
  void Pump() override {
    if (m_cancellable) {
      // The window's own input first (its Cancel button); the pump drops everyone else's.
      InputOutside filter(m_dialog);
      QCoreApplication::instance()->installEventFilter(&filter);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::instance()->removeEventFilter(&filter);
    }
    m_dispatcher.PumpMessages();
  }
  bool CancelRequested() const override { return m_cancelled; }

 private:
  platform::GuiDispatcher& m_dispatcher;
  bool m_cancelled = false;
  ProgressDialog m_dialog;
  bool m_cancellable;
  QLabel* m_text = nullptr;
  QProgressBar* m_bar = nullptr;
};

}  // namespace

std::unique_ptr<ProgressWindow> QtProgressWindows::Open(ProgressKind kind) {
  return std::make_unique<QtProgressWindow>(m_owner, m_dispatcher, kind);
}

}  // namespace orvo::app::ui
