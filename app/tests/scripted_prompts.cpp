/*
 * Plays the user's part in a test: each prompt request is recorded, then answered from queues the
 * test filled beforehand. Message boxes draw on one queue, all the file dialogs share a second,
 * and the save dialog's check box has a third. Requests are recorded before the script is
 * consulted, so an unanswered prompt still shows up in the record.
 */
#include "app/tests/scripted_prompts.h"

namespace orvo::app::testing {

PromptAnswer DefaultAnswer(const MessageBoxRequest& request) {
  using A = PromptAnswer;
  // Answers stand in button order, so the zero-based default button indexes them directly: index 2
  // of YesNoCancel gives Cancel.
  std::vector<A> order;
  switch (request.buttons) {
    case PromptButtons::Ok: order = {A::Ok}; break;
    case PromptButtons::OkCancel: order = {A::Ok, A::Cancel}; break;
    case PromptButtons::YesNo: order = {A::Yes, A::No}; break;
    case PromptButtons::YesNoCancel: order = {A::Yes, A::No, A::Cancel}; break;
    case PromptButtons::RetryCancel: order = {A::Retry, A::Cancel}; break;
    case PromptButtons::AbortRetryIgnore: order = {A::Abort, A::Retry, A::Ignore}; break;
  }
  const auto index = static_cast<std::size_t>(request.defaultButton);
  // An index past the last button falls back to the first answer: index 2 on an OkCancel box gives
  // Ok.
  return index < order.size() ? order[index] : order.front();
}

PromptAnswer ScriptedPrompts::MessageBox(const MessageBoxRequest& request) {
  m_boxes.push_back(request);
  if (m_answers.empty()) return DefaultAnswer(request);
  const PromptAnswer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedPrompts::NextFile(const FileDialogRequest& request) {
  m_fileDialogs.push_back(request);
  if (m_files.empty()) return std::nullopt;
  // Moved out before pop_front, which destroys the element. A scripted nullopt cancels this one
  // dialog and still uses up its entry.
  std::optional<std::string> path = std::move(m_files.front());
  m_files.pop_front();
  return path;
}

std::optional<std::string> ScriptedPrompts::OpenFileDialog(const FileDialogRequest& request) {
  return NextFile(request);
}

std::optional<std::string> ScriptedPrompts::SaveFileDialog(const FileDialogRequest& request) {
  return NextFile(request);
}

std::optional<SaveDialogChoice> ScriptedPrompts::SaveFileDialogWithCheckBox(
    const FileDialogRequest& request, const std::string& checkBoxText, bool checked) {
  m_checksShown.emplace_back(checkBoxText, checked);
  std::optional<std::string> path = NextFile(request);
  // The scripted state is used up even if the dialog is then cancelled, so states pair with
  // dialogs shown, not with files chosen.
  if (!m_checks.empty()) {
    checked = m_checks.front();
    m_checks.pop_front();
  }
  if (!path) return std::nullopt;
  return SaveDialogChoice{std::move(*path), checked};
}

std::vector<std::string> ScriptedPrompts::Texts() const {
  std::vector<std::string> texts;
  for (const MessageBoxRequest& box : m_boxes) texts.push_back(box.text);
  return texts;
}

}  // namespace orvo::app::testing
