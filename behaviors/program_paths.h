#pragma once
// Paths and command lines of the behaviour editor's browse buttons and of the run-program
// action.

#include <string>

namespace orvo::behaviors {

// `path` relative to `programFolder` (which ends with "/") when it lies inside it, compared
// exactly by whole path components; otherwise `path` unchanged.
std::string GetProgramRelativePath(const std::string& path, const std::string& programFolder);

// Splits a command line at the first blank outside double quotes into the program and its
// arguments (the text trimmed first; quotes stay in both parts). Without such a blank the
// program is the whole text; false then when a quote is left open.
bool SplitCommandLine(const std::string& text, std::string& program, std::string& arguments);

}  // namespace orvo::behaviors
