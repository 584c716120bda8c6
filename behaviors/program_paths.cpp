/*
 * Turns paths into program-relative ones and cuts command lines in two, by text alone, without
 * looking at the disk.
 */
#include "behaviors/program_paths.h"

#include <filesystem>

namespace orvo::behaviors {

std::string GetProgramRelativePath(const std::string& path, const std::string& programFolder) {
  if (programFolder.empty()) return path;
  const std::filesystem::path folder = std::filesystem::path(programFolder).lexically_normal();
  const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
  auto f = folder.begin();
  auto p = file.begin();
  // The folder's last "/" yields an empty final component, which ends the loop. With "/opt/app/",
  // "/opt/app/snd/a.wav" gives "snd/a.wav", while "/opt/apple/a.wav" differs at "apple" and comes
  // back whole.
  for (; f != folder.end() && !f->empty(); ++f, ++p) {
    if (p == file.end() || *p != *f) return path;
  }
  std::filesystem::path rest;
  for (; p != file.end(); ++p) rest /= *p;
  // The folder itself leaves nothing over, so it is returned as given.
  return rest.empty() ? path : rest.generic_string();
}

bool SplitCommandLine(const std::string& text, std::string& program, std::string& arguments) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  const std::string trimmed = text.substr(first, last - first);
  program.clear();
  arguments.clear();
  bool quoted = false;
  // Quotes only switch splitting off and on: "/a b/c" -x splits after the closing quote, not
  // inside the name.
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == '"') {
      quoted = !quoted;
    } else if (trimmed[i] == ' ' && !quoted) {
      program = trimmed.substr(0, i);
      arguments = trimmed.substr(i + 1);
      return true;
    }
  }
  program = trimmed;
  return !quoted;
}

}  // namespace orvo::behaviors
