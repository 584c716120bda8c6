/*
 * Sends the help requests of all dialogs to one help entry. A dialog's template number is kept as
 * a dynamic property on the widget, and the filter on the application reads it back when F1 or a
 * HelpRequest event passes. RequestDialogHelp sends that same event, so a Help button and F1 end
 * in the same call.
 */
#include "app/ui/dialog_help.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QVariant>

#include "app/indicators/help_topics.h"

namespace orvo::app::ui {
namespace {

constexpr const char* kTemplateProperty = "helpTemplate";

// The dialog whose help an event asks for; null when it asks for none.
QDialog* DialogAsking(QObject* watched, QEvent* event) {
  // An application filter sees the events of objects that are not widgets too.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return nullptr;
  if (event->type() == QEvent::HelpRequest) return qobject_cast<QDialog*>(widget);
  if (event->type() != QEvent::KeyPress) return nullptr;
  const auto* key = static_cast<QKeyEvent*>(event);
  // F1 together with a modifier such as Shift is left to the normal handling.
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return nullptr;
  // The key goes to the control with the focus, so the dialog is found through its window. In a
  // window that is no dialog this gives null, and the key passes on.
  return qobject_cast<QDialog*>(widget->window());
}

}  // namespace

void SetDialogHelpTemplate(QWidget* dialog, int dialogTemplate) {
  dialog->setProperty(kTemplateProperty, dialogTemplate);
}

void RequestDialogHelp(QWidget* dialog) {
  // sendEvent returns after the event is handled, so it can live on the stack.
  QEvent request(QEvent::HelpRequest);
  QCoreApplication::sendEvent(dialog, &request);
}

DialogHelpFilter::DialogHelpFilter(HelpEntry entry) : m_entry(std::move(entry)) {
  // The application object must exist before the filter is made and still exist when it is
  // destroyed.
  QCoreApplication::instance()->installEventFilter(this);
}

DialogHelpFilter::~DialogHelpFilter() { QCoreApplication::instance()->removeEventFilter(this); }

bool DialogHelpFilter::eventFilter(QObject* watched, QEvent* event) {
  QDialog* dialog = DialogAsking(watched, event);
  if (dialog == nullptr) return false;
  bool marked = false;
  // The flag, not the value, tells an unmarked dialog apart: a missing property gives 0 with
  // marked false.
  const int dialogTemplate = dialog->property(kTemplateProperty).toInt(&marked);
  if (marked) {
    m_entry(kHelpDialogBase + static_cast<std::uint32_t>(dialogTemplate), HELP_CONTEXT);
  } else {
    m_entry(0, HELP_FINDER);
  }
  // Stops the event here, so that neither the control nor its parents handle it again.
  return true;
}

}  // namespace orvo::app::ui
