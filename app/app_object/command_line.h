#pragma once
// The program's command line: an optional behaviour file to open. Flags (arguments that start
// with '-') are ignored; a plain argument, made absolute, becomes the file while there is none
// yet, so later ones are ignored. A path that cannot be made absolute, or whose absolute form
// is PATH_MAX characters or longer, is dropped.

#include <span>
#include <string>
#include <string_view>

namespace orvo::app {

class CAppCommandLineInfo {
 public:
  // One argument; `isFlag` when it is a flag. `isLast` is unused and kept for the caller's
  // convenience.
  void ParseParam(std::string_view parameter, bool isFlag, bool isLast);

  // Every argument after the program's name.
  void ParseCommandLine(std::span<const std::string> arguments);

  // The behaviour file's full path, or empty.
  const std::string& File() const { return m_file; }

 private:
  std::string m_file;
};

}  // namespace orvo::app
