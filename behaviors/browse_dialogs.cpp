/*
 * Builds file-open requests for choosing a sound or a program and shows them through the prompts
 * interface. Each constructor fills the request held by the shared base, and DoModalBrowse checks
 * its starting folder before DoModal shows it. After Ok the caller reads the chosen path from the
 * dialog object.
 */
#include "behaviors/browse_dialogs.h"

#include <filesystem>

#include "behaviors/message_text.h"

namespace orvo::behaviors {
namespace {

// `folder` holds `file` (or is it), compared by whole path components.
bool FolderHolds(const std::string& folder, const std::string& file) {
  // The prefix test alone would let /home/a hold /home/ab/x.wav; the next line rejects that
  // because the character at index 7 is b, not a slash. A folder that ends in a slash, such as the
  // root, needs no further separator.
  if (folder.empty() || file.compare(0, folder.size(), folder) != 0) return false;
  return file.size() == folder.size() || folder.back() == '/' || file[folder.size()] == '/';
}

bool FolderExists(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) folder = ".";
  // With an error code passed in, a folder that cannot be examined counts as missing instead of
  // throwing.
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

}  // namespace

std::vector<RunBrowseFolder> FindRunBrowseFolders(const platform::UserFolderSources& sources) {
  std::vector<RunBrowseFolder> folders = {{"All Files", "/"}};
  const std::pair<const char*, const char*> known[] = {{"Desktop Files", "DESKTOP"}, {"My Documents", "DOCUMENTS"}};
  for (const auto& [name, key] : known) {
    std::string path = platform::UserFolder(sources, key);
    if (!path.empty()) folders.push_back({name, std::move(path)});
  }
  return folders;
}

CBrowseDlg::CBrowseDlg(const char* title, std::vector<app::FileFilter> filters) {
  m_request.title = title;
  m_request.filters = std::move(filters);
  m_request.acceptLabel = "OK";
  m_request.followLinks = false;
  m_request.fileMustExist = true;
}

app::PromptAnswer CBrowseDlg::DoModal(app::Prompts& prompts) {
  const std::optional<std::string> chosen = prompts.OpenFileDialog(m_request);
  if (!chosen) return app::PromptAnswer::Cancel;
  m_pathName = *chosen;
  return app::PromptAnswer::Ok;
}

CPlayBrowseDlg::CPlayBrowseDlg(const std::string& file, const std::string& folder)
    : CBrowseDlg(kPlayBrowseTitle, {{"Sound Files (*.wav; *.mp3; *.wma; *.txt)", {"*.wav", "*.mp3", "*.wma", "*.txt"}},
                                    {"Wave File (*.wav)", {"*.wav"}},
                                    {"MP3 Files (*.mp3)", {"*.mp3"}},
                                    {"WMA Files (*.wma)", {"*.wma"}},
                                    {"Text Files (*.txt)", {"*.txt"}}}) {
  m_request.initialPath = file.empty() ? folder : file;
}

CRunBrowseDlg::CRunBrowseDlg(const std::string& file, const std::vector<RunBrowseFolder>& folders)
    : CBrowseDlg(kRunBrowseTitle, {}) {
  std::size_t longest = 0;
  int initial = -1;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    m_request.filters.push_back({folders[i].name, {"*"}});
    m_request.filterFolders.push_back(folders[i].path);
    // Only a strictly longer folder wins, so of two equal ones the earlier stays. For
    // /home/a/x.wav, the root sets longest to 1 and /home/a then raises it to 7.
    if (FolderHolds(folders[i].path, file) && folders[i].path.size() > longest) {
      longest = folders[i].path.size();
      initial = static_cast<int>(i);
    }
  }
  m_request.initialFilter = initial < 0 ? 0 : initial;
  m_request.initialPath = file;
  if (initial < 0 && file.empty() && !folders.empty()) m_request.initialPath = folders.front().path;
}

app::PromptAnswer DoModalBrowse(app::Prompts& prompts, CBrowseDlg& dialog, std::string& file) {
  // The request keeps its old path after Retry, so the caller needs a newly built dialog to start
  // elsewhere.
  if (!file.empty() && !FolderExists(dialog.Request().initialPath)) {
    prompts.Notify(Format(kCannotBrowseText, file));
    file.clear();
    return app::PromptAnswer::Retry;
  }
  return dialog.DoModal(prompts);
}

}  // namespace orvo::behaviors
