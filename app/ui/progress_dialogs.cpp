#include "app/ui/progress_dialogs.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/ui/display_text.h"

namespace orvo::app::ui {
namespace {

class QtProgressWindow final : public ProgressWindow {
 public:
  QtProgressWindow(QWidget* owner, platform::GuiDispatcher& dispatcher, ProgressKind kind)
      : m_dispatcher(dispatcher), m_dialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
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
    SetText(kind == ProgressKind::Training ? kTrainingText : kLoadingModelText);
    m_dialog.setFixedWidth(300);
    m_dialog.show();
    Pump();
  }

  void SetRange(int total) override { m_bar->setRange(0, total > 0 ? total : 1); }
  void SetPosition(int done) override { m_bar->setValue(done); }
  void SetText(std::string_view text) override { m_text->setText(ToDisplay(text)); }
  void Pump() override { m_dispatcher.PumpMessages(); }

 private:
  platform::GuiDispatcher& m_dispatcher;
  QDialog m_dialog;
  QLabel* m_text = nullptr;
  QProgressBar* m_bar = nullptr;
};

}  // namespace

std::unique_ptr<ProgressWindow> QtProgressWindows::Open(ProgressKind kind) {
  return std::make_unique<QtProgressWindow>(m_owner, m_dispatcher, kind);
}

}  // namespace orvo::app::ui
