/*
 * Prepares the open dialogs for image and sound files and converts paths between two forms: stored
 * names with backslashes, relative to the program folder, and native paths with forward slashes.
 * The request builders make the start path; BrowseForFile shows the dialog, checks the choice and
 * hands it to ProgramRelativePath for storing. The folder is joined and compared as plain text, so
 * it must end with a slash.
 */
#include "app/object_dialogs/image_browse.h"

#include <sys/stat.h>

#include <algorithm>

namespace orvo::app {
namespace {

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes, while a folder or a dangling
  // link fails.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Resolve(const std::string& stored, const std::string& programFolder) {
  const std::string native = WithForwardSlashes(stored);
  // With the folder "/app/", a stored "objects\cup.bmp" becomes "/app/objects/cup.bmp"; a path
  // that starts with a slash is not prefixed.
  if (native.empty() || native.front() == '/') return native;
  return programFolder + native;
}

}  // namespace

FileDialogRequest ImageBrowseRequest(const std::string& currentFile, const std::string& programFolder) {
  FileDialogRequest request;
  request.title = "Choose Image File";
  request.initialPath = currentFile.empty() ? programFolder + "objects" : Resolve(currentFile, programFolder);
  request.filters = {{"Bitmap Files (*.bmp)", {"*.bmp"}},
                     {"TIFF Files (*.tif; *.tiff)", {"*.tif", "*.tiff"}},
                     {"JPEG Files (*.jpg; *.jpeg)", {"*.jpg", "*.jpeg"}},
                     {"GIF Files (*.gif)", {"*.gif"}},
                     {"PNG Files (*.png)", {"*.png"}},
                     {"All Files (*.*)", {"*"}}};
  return request;
}

FileDialogRequest SoundBrowseRequest(const std::string& programFolder) {
  FileDialogRequest request;
  request.title = "Choose Sound File to Play";
  request.initialPath = programFolder + "sounds";
  request.filters = {{"Sound Files (*.wav)", {"*.wav"}}, {"All Files (*.*)", {"*"}}};
  return request;
}

std::optional<std::string> BrowseForFile(Prompts& prompts, const FileDialogRequest& request,
                                         const std::string& programFolder) {
  const std::optional<std::string> chosen = prompts.OpenFileDialog(request);
  if (!chosen || !IsExistingFile(*chosen)) return std::nullopt;
  return ProgramRelativePath(*chosen, programFolder);
}

std::string ProgramRelativePath(const std::string& path, const std::string& programFolder) {
  // The trailing slash in the folder keeps "/apple/cup.bmp" from matching "/app/". The comparison
  // is case-sensitive, and the folder itself, having nothing after the prefix, is returned as it
  // is.
  if (programFolder.empty() || path.size() <= programFolder.size() ||
      path.compare(0, programFolder.size(), programFolder) != 0) {
    return path;
  }
  std::string relative = path.substr(programFolder.size());
  std::replace(relative.begin(), relative.end(), '/', '\\');
  return relative;
}

}  // namespace orvo::app
