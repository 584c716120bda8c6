/*
 * Reduces the argument list to at most one file path, which CheckSingleInstance can send to a copy
 * already running.
 */
#include "app/app_object/command_line.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace orvo::app {

void CAppCommandLineInfo::ParseParam(std::string_view parameter, bool isFlag, bool /*isLast*/) {
  if (isFlag || !m_file.empty()) return;  // the first plain argument that is kept counts
  std::error_code error;
  // Relative to the current folder and tidied as text only, so the file need not exist: in
  // /home/u, "../a.rbt" becomes "/home/a.rbt".
  const std::filesystem::path full =
      std::filesystem::absolute(std::filesystem::path(parameter), error).lexically_normal();
  if (error || parameter.empty() || full.native().size() >= PATH_MAX) return;
  m_file = full.string();
}

void CAppCommandLineInfo::ParseCommandLine(std::span<const std::string> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool isFlag = argument.size() > 1 && argument.front() == '-';
    ParseParam(argument, isFlag, i + 1 == arguments.size());
  }
}

}  // namespace orvo::app
