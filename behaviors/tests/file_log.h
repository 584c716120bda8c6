#pragma once
// The application log into a file of a fresh folder, for tests whose lines come from worker
// threads (those go to the file at once; the log window would get them only through a message
// loop). Lines are read back without their time stamps.

#include <sstream>
#include <string>
#include <vector>

#include "app/app_log.h"
#include "platform/tests/temp_dir.h"

namespace orvo::behaviors::testing {

class FileLog {
 public:
  FileLog() {
    app::LogSetFile(m_dir.File("orvo.log"));
    app::LogSetEnabled(true);
  }
  ~FileLog() {
    app::LogSetEnabled(false);
    app::LogSetFile("");
  }
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  std::vector<std::string> Lines() const {
    constexpr std::size_t kStampLength = 22;  // "MM/DD/YY hh:mm:ss.mmm "
    std::vector<std::string> lines;
    std::istringstream in(platform::testing::ReadFileText(m_dir.File("orvo.log")));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
    }
    return lines;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  platform::testing::TempDir m_dir;
};

}  // namespace orvo::behaviors::testing
