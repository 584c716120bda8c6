#pragma once
// The behaviour editor's file dialogs: the sound file to play (beside 1085) and the file or
// program to run (beside 1137). Both are open dialogs whose OK button reads "OK", that accept
// only an existing file and return a symbolic link as chosen. The run dialog offers its starting
// places as file types: every type shows all files, and picking one opens its folder.

#include <string>
#include <vector>

#include "app/dialog/prompts.h"
#include "platform/user_folders.h"

namespace orvo::behaviors {

inline constexpr const char* kCannotBrowseText = "Cannot browse %s.\nDisplaying default directory path browser, instead.";
inline constexpr const char* kPlayBrowseTitle = "Choose Sound File to Play";
inline constexpr const char* kRunBrowseTitle = "Choose File or Program to Run";

// A starting place of the run dialog: its type name and folder.
struct RunBrowseFolder {
  std::string name;
  std::string path;
  bool operator==(const RunBrowseFolder&) const = default;
};

// The starting places this computer has, in order: "All Files" at "/", then "Desktop Files"
// and "My Documents" where the user's desktop and documents folders are known.
std::vector<RunBrowseFolder> FindRunBrowseFolders(const platform::UserFolderSources& sources);

// A file dialog: the request it shows and the path chosen.
class CBrowseDlg {
 public:
  virtual ~CBrowseDlg() = default;
  const app::FileDialogRequest& Request() const { return m_request; }
  // Runs the dialog: Ok with the chosen path, Cancel otherwise.
  app::PromptAnswer DoModal(app::Prompts& prompts);
  const std::string& GetPathName() const { return m_pathName; }

 protected:
  CBrowseDlg(const char* title, std::vector<app::FileFilter> filters);
  app::FileDialogRequest m_request;

 private:
  std::string m_pathName;
};

class CPlayBrowseDlg final : public CBrowseDlg {
 public:
  // `file` and `folder` are full paths; the folder is used only when `file` is empty.
  CPlayBrowseDlg(const std::string& file, const std::string& folder);
};

class CRunBrowseDlg final : public CBrowseDlg {
 public:
  // `file`: a full path or empty. The type shown first is the starting place whose folder
  // holds the file most closely (whole path components, letter case counts); otherwise the
  // first, whose folder the dialog then opens when `file` is empty.
  CRunBrowseDlg(const std::string& file, const std::vector<RunBrowseFolder>& folders);
  // The type shown first, numbered from 1 in the order of the folders.
  int InitialType() const { return m_request.initialFilter + 1; }
};

// Runs the dialog. When the folder of `file` (the text the dialog starts from, resolved in
// the dialog's request) does not exist, the dialog cannot start there: "Cannot browse %s."
// with `file`, `file` emptied and Retry, so that the caller opens it again without a file.
app::PromptAnswer DoModalBrowse(app::Prompts& prompts, CBrowseDlg& dialog, std::string& file);

}  // namespace orvo::behaviors
