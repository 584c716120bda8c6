#include "platform/ini_profile.h"

#include <mutex>

#include "platform/ini_document.h"
#include "platform/text_file.h"

namespace orvo::platform {
namespace {

// Read-modify-write of a file must not interleave with another one in this process.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::optional<std::string> ReadProfileString(const std::string& path, std::string_view section,
                                             std::string_view key) {
  const FileContents file = ReadWholeFile(path);
  if (file.status != FileContents::Status::Ok) return std::nullopt;
  return IniDocument::Parse(file.text).Get(section, key);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::lock_guard lock(WriteLock());
  const FileContents file = ReadWholeFile(path);
  if (file.status == FileContents::Status::Failed) return false;
  IniDocument document = IniDocument::Parse(file.text);
  if (!document.Set(section, key, value)) return false;
  return WriteFileAtomically(path, document.Text());
}

}  // namespace orvo::platform
