#pragma once
// Choosing an image or sound file for an object through the prompts' open dialog, and storing
// the chosen path relative to the program folder when it lies under it.

#include <optional>
#include <string>

#include "app/dialog/prompts.h"

namespace orvo::app {

// The image file dialog: "Choose Image File" with the image types; it starts at `currentFile`,
// or in the program's "objects" folder when no file is given.
FileDialogRequest ImageBrowseRequest(const std::string& currentFile, const std::string& programFolder);
// The sound file dialog: "Choose Sound File to Play", starting in the "sounds" folder.
FileDialogRequest SoundBrowseRequest(const std::string& programFolder);

// Runs the dialog; the chosen path (program-relative when under the program folder) or nullopt
// when cancelled or when the path is not an existing file. Symbolic links are kept as chosen.
std::optional<std::string> BrowseForFile(Prompts& prompts, const FileDialogRequest& request,
                                         const std::string& programFolder);

// `path` relative to `programFolder` (with its trailing slash), with backslashes as stored
// file names have them, when it lies under the folder; otherwise `path` unchanged.
std::string ProgramRelativePath(const std::string& path, const std::string& programFolder);

}  // namespace orvo::app
