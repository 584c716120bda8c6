/*
 * Finds the program's folder from the environment or the running process, and turns backslashes in
 * stored paths into slashes.
 */
#include "platform/program_folder.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace orvo::platform {

std::string ProgramFolder() {
  if (const char* home = std::getenv("ORVO_HOME"); home != nullptr && *home != '\0') {
    // Trimming stops at one character, so "/" stays "/".
    std::string folder(home);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string executable(buffer, static_cast<std::size_t>(n));
  const auto slash = executable.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return executable.substr(0, slash);
}

std::string NativePath(std::string_view storedPath) {
  std::string path(storedPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace orvo::platform
