#pragma once
// The prompts service on Qt: message boxes (QMessageBox) with the exact text, icon, buttons and
// default button asked for, captioned with the application's title, and Qt's own file
// dialogs. GUI thread.

#include <QPointer>
#include <QWidget>

#include "app/dialog/prompts.h"

namespace orvo::app::ui {

// The object name suffix of a save dialog's extra check box.
inline constexpr int kSaveDialogCheckBoxId = 5000;

class QtPrompts final : public Prompts {
 public:
  PromptAnswer MessageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;
  // The check box is a child named "control-5000" below the file list.
  std::optional<SaveDialogChoice> SaveFileDialogWithCheckBox(const FileDialogRequest& request,
                                                             const std::string& checkBoxText,
                                                             bool checked) override;

  // The caption of message boxes that name none; the previous one.
  std::string ExchangeTitle(std::string title);
  // The window the boxes belong to (null: none).
  void SetOwner(QWidget* owner) { m_owner = owner; }

 private:
  std::string m_title;
  QPointer<QWidget> m_owner;
};

}  // namespace orvo::app::ui
