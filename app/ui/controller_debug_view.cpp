/*
 * Builds the window's controls from its layout table and passes what the user does to the logic
 * behind m_dialog. Button clicks, combo box choices, timer ticks, accept and reject go out to the
 * logic, which acts on the window through the frame methods, such as SetTitle, SetTimer and
 * EndDialog. While no logic is attached these events are dropped, except that reject hides the
 * window.
 */
#include "app/ui/controller_debug_view.h"

#include <QComboBox>
#include <QPushButton>

#include "app/control/controller_debug_dlg.h"
#include "app/control/controller_debug_layout.h"
#include "app/ui/dialog_builder.h"
#include "app/ui/display_text.h"
#include "app/ui/skin_artwork.h"

namespace orvo::app::ui {

ControllerDebugView::ControllerDebugView()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_timers([this](int id) {
        // The timers exist before any logic is attached and after it is detached, so each tick
        // checks first.
        if (m_dialog != nullptr) m_dialog->OnTimer(id);
      }) {
  setObjectName(QStringLiteral("ControllerDebugWindow"));
  setModal(false);
  setFixedSize(kControllerDebugWidth, kControllerDebugHeight);
  setFont(SkinFont(11, false));
  // The build function runs for each table row during this call. The empty map means that the
  // window has no radio button groups.
  m_controls = std::make_unique<QtControlHost>(
      BuildDialogWidgets(ControllerDebugLayout(), [this](const ControlSpec& spec) { return BuildControl(spec); }),
      std::map<int, QButtonGroup*>{});
}

ControllerDebugView::~ControllerDebugView() = default;

// Makes the plain widget for a row, then wires it by the type of widget that came out. Other kinds
// are returned without any connection.
QWidget* ControllerDebugView::BuildControl(const ControlSpec& spec) {
  QWidget* widget = BuildLabelledPlainControl(spec, this);
  const int id = spec.id;
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setDefault(true);  // Enter presses it
    // The identifier is captured by value, because the row is only a reference that the later
    // click cannot rely on.
    connect(button, &QPushButton::clicked, this, [this, id] {
      if (m_dialog != nullptr) m_dialog->OnCommand(id);
    });
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Only the user's choices: the logic's own selections are no change of controller.
    connect(combo, &QComboBox::activated, this, [this] {
      if (m_dialog != nullptr) m_dialog->OnSelChangeController();
    });
  }
  return widget;
}

void ControllerDebugView::SetTitle(std::string_view title) { setWindowTitle(ToDisplay(title)); }

void ControllerDebugView::Invalidate(const Rect& area) { update(ToQRect(area)); }

void ControllerDebugView::SetTimer(int id, int periodMs) { m_timers.Set(id, periodMs); }

void ControllerDebugView::KillTimer(int id) { m_timers.Kill(id); }

void ControllerDebugView::Minimize() { showMinimized(); }

void ControllerDebugView::BringToFront() {
  // show() alone leaves a minimized window minimized, so it is restored first.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// The result is unused. The view and its logic live on, so the window can be shown again with its
// contents.
void ControllerDebugView::EndDialog(int) { hide(); }

void ControllerDebugView::ShowWindow(bool visible) { setVisible(visible); }

void ControllerDebugView::MoveTo(int x, int y) { move(x, y); }

// The base class is not called, as it would hide the dialog; whether the window stays open is up
// to the logic.
void ControllerDebugView::accept() {
  if (m_dialog != nullptr) m_dialog->OnOK();
}

void ControllerDebugView::reject() {
  if (m_dialog != nullptr) {
    // As with accept, the logic decides. Only without logic does the view hide itself, so that it
    // can still be dismissed.
    m_dialog->OnCancel();
  } else {
    hide();
  }
}

}  // namespace orvo::app::ui
