#pragma once
// The user's well-known folders (desktop, documents) as the desktop session names them in the
// user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, lines such as XDG_DESKTOP_DIR="$HOME/Desktop").

#include <string>
#include <string_view>

namespace orvo::platform {

// Where the names are looked up: the home folder and the configuration folder.
struct UserFolderSources {
  std::string home;
  std::string configHome;
};

// HOME and XDG_CONFIG_HOME (default: $HOME/.config) of this process.
UserFolderSources UserFolderSourcesFromEnvironment();

// The folder of `name` ("DESKTOP", "DOCUMENTS"), without a trailing slash; empty when the file
// does not name it (the desktop then defaults to $HOME/Desktop), when it names the home folder
// itself (the folder is switched off) or when the folder does not exist.
std::string UserFolder(const UserFolderSources& sources, std::string_view name);

}  // namespace orvo::platform
