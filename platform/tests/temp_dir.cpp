/*
 * Gives tests a temporary folder, a temporary change of working folder, and plain reading and
 * writing of whole files. The constructors throw when the set-up fails, and the destructors undo
 * it without reporting errors.
 */
#include "platform/tests/temp_dir.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvo::platform::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvo-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern then holds
  // the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // With an error_code remove_all reports errors there instead of throwing, which would end the
  // program if it happened in a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

ScopedWorkingDir::ScopedWorkingDir(const std::string& folder) {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
  // Saved before chdir, because afterwards the old folder could no longer be asked for. The
  // working folder belongs to the whole process, so other threads see the change too.
  m_previous = buffer;
  if (::chdir(folder.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedWorkingDir::~ScopedWorkingDir() { (void)::chdir(m_previous.c_str()); }

std::string ReadFileText(const std::string& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file. Binary mode
  // keeps the line ends as they are.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace orvo::platform::testing
