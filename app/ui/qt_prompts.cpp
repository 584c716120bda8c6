/*
 * Turns prompt requests into modal Qt dialogs and their outcome into plain answers. A message box
 * maps the requested button set to Qt buttons and maps the clicked one back through the same
 * table. The file dialogs share one path: set up from the request, run, then return the chosen
 * path, or nothing when cancelled. Texts pass through ToDisplay on the way in and FromDisplay on
 * the way out.
 */
#include "app/ui/qt_prompts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QStringList>

#include <utility>
#include <vector>

#include "app/ui/display_text.h"

namespace orvo::app::ui {
namespace {

// One row of the table that serves both ways: adding the Qt button and finding the answer for it.
struct ButtonOf {
  QMessageBox::StandardButton button;
  PromptAnswer answer;
};

// The order matters: a request's default button is an index into this list, and its last entry is
// the answer of last resort.
std::vector<ButtonOf> ButtonsOf(PromptButtons set) {
  using B = QMessageBox;
  using A = PromptAnswer;
  switch (set) {
    case PromptButtons::Ok: return {{B::Ok, A::Ok}};
    case PromptButtons::OkCancel: return {{B::Ok, A::Ok}, {B::Cancel, A::Cancel}};
    case PromptButtons::YesNo: return {{B::Yes, A::Yes}, {B::No, A::No}};
    case PromptButtons::YesNoCancel: return {{B::Yes, A::Yes}, {B::No, A::No}, {B::Cancel, A::Cancel}};
    case PromptButtons::RetryCancel: return {{B::Retry, A::Retry}, {B::Cancel, A::Cancel}};
    case PromptButtons::AbortRetryIgnore:
      return {{B::Abort, A::Abort}, {B::Retry, A::Retry}, {B::Ignore, A::Ignore}};
  }
  // Reached only for a value outside the enumeration. The list is thus never empty, which
  // MessageBox needs for its index 0 and for back().
  return {{B::Ok, A::Ok}};
}

QMessageBox::Icon IconOf(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::None: return QMessageBox::NoIcon;
    case PromptIcon::Stop: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Exclamation: return QMessageBox::Warning;
    case PromptIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

QStringList FilterTexts(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& filter : filters) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) patterns << ToDisplay(pattern);
    // Builds Qt's filter form, for example "Images (*.bmp *.png)". There is one entry per filter
    // in the request's order, so a position here is also a position in filterFolders.
    parts << ToDisplay(filter.description) + " (" + patterns.join(' ') + ")";
  }
  return parts;
}

// The browse options: the type shown first, the folder each type opens, the OK button's text
// and links returned as chosen.
void SetUpBrowseOptions(QFileDialog& dialog, const FileDialogRequest& request, const QStringList& filters) {
  // Index 0 needs no call, since Qt starts with the first filter; an index out of range is ignored
  // and leaves that one too.
  if (request.initialFilter > 0 && request.initialFilter < filters.size()) {
    dialog.selectNameFilter(filters[request.initialFilter]);
  }
  if (!request.filterFolders.empty()) {
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters, folders = request.filterFolders](const QString& filter) {
                       // The signal carries the filter's text, so its position is looked up again;
                       // of two filters with equal texts the first one's folder is used. A type
                       // without a folder, or with an empty one, leaves the current folder. The
                       // lists are captured by value because the dialog runs after this function
                       // has returned.
                       const qsizetype index = filters.indexOf(filter);
                       if (index < 0 || static_cast<std::size_t>(index) >= folders.size()) return;
                       const std::string& folder = folders[static_cast<std::size_t>(index)];
                       if (!folder.empty()) dialog.setDirectory(ToDisplay(folder));
                     });
  }
  if (!request.acceptLabel.empty()) dialog.setLabelText(QFileDialog::Accept, ToDisplay(request.acceptLabel));
  if (!request.followLinks) dialog.setOption(QFileDialog::DontResolveSymlinks);
}

void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request,
                     QFileDialog::AcceptMode mode) {
  dialog.setWindowTitle(ToDisplay(request.title));
  const QStringList filters = FilterTexts(request.filters);
  dialog.setNameFilters(filters);
  // Qt's own dialog is made of widgets and has a layout, which SaveFileDialogWithCheckBox extends;
  // a native dialog could not take the extra check box.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  // The existence check applies to opening only: a save must be able to name a new file.
  const bool existing = mode == QFileDialog::AcceptOpen && request.fileMustExist;
  dialog.setFileMode(existing ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToDisplay(request.defaultExtension));
  const QString initial = ToDisplay(request.initialPath);
  // A folder is opened as it is. Any other path is preselected as a file, and an empty one leaves
  // Qt's default.
  if (QFileInfo(initial).isDir()) {
    dialog.setDirectory(initial);
  } else if (!initial.isEmpty()) {
    dialog.selectFile(initial);
  }
  // Comes after setNameFilters, because a filter can only be selected once the dialog has it.
  SetUpBrowseOptions(dialog, request, filters);
}

std::optional<std::string> ChosenFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromDisplay(dialog.selectedFiles().front());
}

std::optional<std::string> RunFileDialog(QWidget* owner, const FileDialogRequest& request,
                                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner);
  SetUpFileDialog(dialog, request, mode);
  return ChosenFile(dialog);
}

}  // namespace

PromptAnswer QtPrompts::MessageBox(const MessageBoxRequest& request) {
  QMessageBox box(m_owner);
  box.setWindowTitle(ToDisplay(request.caption.empty() ? m_title : request.caption));
  box.setText(ToDisplay(request.text));
  box.setIcon(IconOf(request.icon));
  const std::vector<ButtonOf> buttons = ButtonsOf(request.buttons);
  for (const ButtonOf& b : buttons) box.addButton(b.button);
  const auto index = static_cast<std::size_t>(request.defaultButton);
  // An index past the end falls back to the first button.
  box.setDefaultButton(buttons[index < buttons.size() ? index : 0].button);
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  for (const ButtonOf& b : buttons) {
    if (clicked != nullptr && box.standardButton(const_cast<QAbstractButton*>(clicked)) == b.button) {
      return b.answer;
    }
  }
  // Closed without a button: Cancel where there is one, else the last (No, or OK).
  for (const ButtonOf& b : buttons) {
    if (b.answer == PromptAnswer::Cancel) return b.answer;
  }
  return buttons.back().answer;
}

std::optional<std::string> QtPrompts::OpenFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(m_owner, request, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtPrompts::SaveFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(m_owner, request, QFileDialog::AcceptSave);
}

std::optional<SaveDialogChoice> QtPrompts::SaveFileDialogWithCheckBox(
    const FileDialogRequest& request, const std::string& checkBoxText, bool checked) {
  QFileDialog dialog(m_owner);
  SetUpFileDialog(dialog, request, QFileDialog::AcceptSave);
  // An existing file's name is accepted without a question, so asking before overwriting is left
  // to the caller.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  auto* box = new QCheckBox(ToDisplay(checkBoxText), &dialog);
  box->setObjectName(QStringLiteral("control-%1").arg(kSaveDialogCheckBoxId));
  box->setChecked(checked);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid != nullptr) {
    // rowCount() is the first free row: in a grid of 4 rows the box goes into row 4, across all
    // columns.
    grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
  }
  std::optional<std::string> path = ChosenFile(dialog);
  if (!path) return std::nullopt;
  // The box belongs to the dialog and goes with it on return, so its state is read here, after the
  // dialog has closed.
  return SaveDialogChoice{std::move(*path), box->isChecked()};
}

// Returns the previous title, so a caller can set one for a while and put the old one back with a
// second call. The title serves message boxes whose request has no caption.
std::string QtPrompts::ExchangeTitle(std::string title) {
  std::swap(title, m_title);
  return title;
}

}  // namespace orvo::app::ui
