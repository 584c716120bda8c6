#pragma once
// The prompts service for tests: records every request in order and answers from a script.
// A message box with no scripted answer left gets its default button's answer; a file dialog
// with none left is cancelled.

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog/prompts.h"

namespace orvo::app::testing {

class ScriptedPrompts final : public Prompts {
 public:
  PromptAnswer MessageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;
  // Answers from the file script; the box keeps the state it was shown with unless a state
  // was scripted with CheckBox. The states shown are recorded.
  std::optional<SaveDialogChoice> SaveFileDialogWithCheckBox(const FileDialogRequest& request,
                                                             const std::string& checkBoxText,
                                                             bool checked) override;

  // The answers to give, in order.
  void Answer(PromptAnswer answer) { m_answers.push_back(answer); }
  void ChooseFile(std::optional<std::string> path) { m_files.push_back(std::move(path)); }
  // The state the next save dialog's check box is left in.
  void CheckBox(bool checked) { m_checks.push_back(checked); }

  const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
  const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }
  // The check boxes of the save dialogs shown: their text and the state they were shown with.
  const std::vector<std::pair<std::string, bool>>& CheckBoxesShown() const { return m_checksShown; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const;

 private:
  std::optional<std::string> NextFile(const FileDialogRequest& request);

  std::deque<PromptAnswer> m_answers;
  std::deque<std::optional<std::string>> m_files;
  std::deque<bool> m_checks;
  std::vector<std::pair<std::string, bool>> m_checksShown;
  std::vector<MessageBoxRequest> m_boxes;
  std::vector<FileDialogRequest> m_fileDialogs;
};

// The answer a box's default button gives.
PromptAnswer DefaultAnswer(const MessageBoxRequest& request);

}  // namespace orvo::app::testing
