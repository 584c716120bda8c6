#pragma once
// The help of the program's dialogs: F1 anywhere in a dialog, and a dialog's Help button, ask
// the main window's help entry (WinHelp) for that dialog's page. A dialog marked with its
// template number asks for that template's page (a property sheet marks itself with its shown
// page's; the object dialogs and API In Use mark themselves); every other dialog (file and
// colour dialogs, message boxes) for the default page. F1 in the main window itself is left to the main window.

#include <QObject>

#include <cstdint>
#include <functional>

class QWidget;

namespace orvo::app::ui {

// WinHelp(data, command) of the main window's help.
using HelpEntry = std::function<void(std::uint32_t data, unsigned command)>;

// Marks `dialog` with the template whose help it shows.
void SetDialogHelpTemplate(QWidget* dialog, int dialogTemplate);

// Asks for `dialog`'s help as F1 does (the Help buttons).
void RequestDialogHelp(QWidget* dialog);

// Installed on the application while the main window runs: routes F1 and the Help buttons of
// every dialog to the help entry.
class DialogHelpFilter final : public QObject {
 public:
  explicit DialogHelpFilter(HelpEntry entry);
  ~DialogHelpFilter() override;
  DialogHelpFilter(const DialogHelpFilter&) = delete;
  DialogHelpFilter& operator=(const DialogHelpFilter&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HelpEntry m_entry;
};

}  // namespace orvo::app::ui
