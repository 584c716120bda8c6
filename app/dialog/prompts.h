#pragma once
// The questions and notices a component puts to the user: message boxes with their exact
// text, icon, buttons and default button, and the file dialogs. The window toolkit implements
// it with its dialogs; tests script the answers (app/tests/scripted_prompts.h). Message boxes
// carry the application's title as their caption unless the request names one. GUI thread.

#include <optional>
#include <string>
#include <vector>

namespace orvo::app {

enum class PromptIcon { None, Stop, Question, Exclamation, Information };

// The button sets, in their order on the box.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The answers, numbered as the classic message box numbers them.
enum class PromptAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string text;
  PromptIcon icon = PromptIcon::None;
  PromptButtons buttons = PromptButtons::Ok;
  int defaultButton = 0;  // index of the default button in the set's order
  std::string caption;    // empty: the application's title

  bool operator==(const MessageBoxRequest&) const = default;
};

struct FileFilter {
  std::string description;            // "Behavior Files (*.rbt)"
  std::vector<std::string> patterns;  // "*.rbt"
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
  std::string title;             // empty: the toolkit's own title
  std::string initialPath;       // a file or a folder
  std::vector<FileFilter> filters;
  std::string defaultExtension;  // added to a typed name without one ("rbt")
  // Options of the browse dialogs.
  int initialFilter = 0;                   // the file type shown first (index into `filters`)
  std::vector<std::string> filterFolders;  // the folder a type opens when the user picks it ("": none)
  std::string acceptLabel;                 // the OK button's text; empty: the toolkit's own
  bool followLinks = true;                 // false: a symbolic link is returned as chosen
  bool fileMustExist = true;               // open dialogs: only an existing file is accepted
  bool operator==(const FileDialogRequest&) const = default;
};

// A save dialog's answer when it carries a check box of its own.
struct SaveDialogChoice {
  std::string path;
  bool checked = false;
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  // Shows the box and waits for the answer (Cancel, or No where there is no Cancel, when the
  // box is closed without a button).
  virtual PromptAnswer MessageBox(const MessageBoxRequest& request) = 0;

  // The chosen file's path; nullopt when cancelled. Save asks before replacing a file.
  virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
  // A save dialog with an extra check box (`checkBoxText`, shown `checked`), which does not ask
  // before replacing a file: the caller asks. The chosen path and the box's state; nullopt when
  // cancelled.
  virtual std::optional<SaveDialogChoice> SaveFileDialogWithCheckBox(
      const FileDialogRequest& request, const std::string& checkBoxText, bool checked) = 0;

  // A plain notice with the OK button: MessageBox({text}).
  void Notify(std::string text, PromptIcon icon = PromptIcon::None);
};

}  // namespace orvo::app
