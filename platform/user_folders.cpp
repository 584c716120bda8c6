/*
 * Finds a user folder by name: the user-dirs file is read afresh on each call, its XDG_<name>_DIR
 * line is looked up, and the path found is returned only when it is a directory other than the
 * home folder. The sources come from the environment or straight from the caller. An empty string
 * is the one sign of failure, so a caller cannot tell a missing entry from a missing folder.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>

#include "platform/text_file.h"

namespace orvo::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string_view Trimmed(std::string_view text) {
  // The carriage return counts as blank: in a file with CRLF line ends it would otherwise follow
  // the closing quote, and the quotes would stay on the value.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of `key` in the user-dirs text: quotes removed and $HOME replaced; empty when the
// key is missing or its value is neither "$HOME..." nor an absolute path.
std::string LookUp(const std::string& text, const std::string& key, const std::string& home) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)) != key) continue;
    std::string_view value = Trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      const std::string_view rest = value.substr(5);
      // A longer variable name starts with $HOME too: "$HOMEDIR/x" leaves "DIR/x", which is
      // refused, while "$HOME/x" leaves "/x" to append.
      if (!rest.empty() && rest.front() != '/') return {};
      return home + std::string(rest);
    }
    if (value.starts_with("/")) return std::string(value);
    return {};
  }
  return {};
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

UserFolderSources UserFolderSourcesFromEnvironment() {
  UserFolderSources sources;
  sources.home = Environment("HOME");
  sources.configHome = Environment("XDG_CONFIG_HOME");
  if (sources.configHome.empty() && !sources.home.empty()) sources.configHome = sources.home + "/.config";
  return sources;
}

std::string UserFolder(const UserFolderSources& sources, std::string_view name) {
  if (sources.home.empty()) return {};
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  std::string folder;
  if (!sources.configHome.empty()) {
    const FileContents contents = ReadWholeFile(sources.configHome + "/user-dirs.dirs");
    if (contents.status == FileContents::Status::Ok) folder = LookUp(contents.text, key, sources.home);
  }
  if (folder.empty() && name == "DESKTOP") folder = sources.home + "/Desktop";
  folder = WithoutTrailingSlash(folder);
  // With a home of "/home/u", the value "$HOME/" becomes "/home/u/"; both sides lose trailing
  // slashes, so the two compare equal.
  if (folder.empty() || folder == WithoutTrailingSlash(sources.home)) return {};
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return {};
  return folder;
}

}  // namespace orvo::platform
