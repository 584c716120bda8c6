/*
 * Builds the window's widgets from the logic's table and joins the two: clicks reach the logic as
 * command ids, and the logic acts on the window through the frame interface. Create makes the view
 * first, because the logic's constructor needs its controls and frame. A second Create does
 * nothing, and Destroy may be called with nothing made.
 */
#include "app/settings/ui/speech_results_view.h"

#include <QPushButton>

#include "app/ui/dialog_builder.h"
#include "app/ui/display_text.h"

namespace orvo::app::ui {

SpeechResultsView::SpeechResultsView(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("SpeechResultsWindow"));
  setModal(false);
  const Rect size = CSpeechResultsDlg::Size();
  setFixedSize(size.width, size.height);
  m_controls = std::make_unique<QtControlHost>(
      BuildDialogWidgets(CSpeechResultsDlg::Table(),
                         [this](const ControlSpec& spec) {
                           QWidget* widget = BuildPlainControl(spec, this);
                           if (auto* button = qobject_cast<QPushButton*>(widget)) {
                             const int id = spec.id;
                             button->setAutoDefault(false);
                             // m_dialog is read at the click, since no logic object is set yet
                             // while the widgets are built.
                             connect(button, &QPushButton::clicked, this, [this, id] {
                               if (m_dialog != nullptr) m_dialog->OnCommand(id);
                             });
                           }
                           return widget;
                         }),
      std::map<int, QButtonGroup*>{});
}

SpeechResultsView::~SpeechResultsView() = default;

void SpeechResultsView::SetTitle(std::string_view title) { setWindowTitle(ToDisplay(title)); }

void SpeechResultsView::Invalidate(const Rect& area) { update(ToQRect(area)); }

void SpeechResultsView::BringToFront() {
  // show() alone would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  show();
  raise();
}

void SpeechResultsView::reject() {
  if (m_dialog != nullptr) {
    // The logic hides the window through ShowWindow(false); hide() serves while no logic is
    // linked.
    m_dialog->OnCommand(CSpeechResultsDlg::kClose);
  } else {
    hide();
  }
}

void QtSpeechResultsWindow::Create() {
  if (m_view) return;
  m_view = std::make_unique<SpeechResultsView>(m_owner);
  m_dialog = std::make_unique<CSpeechResultsDlg>(m_view->Controls(), *m_view);
  m_view->SetDialog(m_dialog.get());
  m_dialog->OnInitDialog();
}

void QtSpeechResultsWindow::Destroy() {
  // The view goes before the logic, so its pointer is cleared first.
  if (m_view) m_view->SetDialog(nullptr);
  m_view.reset();
  m_dialog.reset();
}

}  // namespace orvo::app::ui
