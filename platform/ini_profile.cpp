/*
 * Connects INI files on disk to IniDocument: reads load and parse the whole file, then query the
 * document, and writes load, edit and replace it. The document overloads do the lookup, so a
 * caller with several keys to read can load once and query the same document. Writes all go
 * through UpdateProfile, which holds one process-wide lock from load to replacement; reads do not
 * take it.
 */
#include "platform/ini_profile.h"

#include <mutex>

#include "platform/number_text.h"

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

IniDocument ReadProfileDocument(const std::string& path) {
  const FileContents file = ReadWholeFile(path);
  if (file.status != FileContents::Status::Ok) return IniDocument();
  return IniDocument::Parse(file.text);
}

std::string ProfileString(const IniDocument& document, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t capacity) {
  std::string value = document.Get(section, key).value_or(std::string(defaultValue));
  // One byte is kept back for the terminator: capacity 5 cuts "abcdef" to "abcd". The test for
  // zero stops the subtraction from wrapping to a huge limit.
  const std::size_t limit = capacity > 0 ? capacity - 1 : 0;
  if (value.size() > limit) value.resize(limit);
  return value;
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t capacity) {
  return ProfileString(ReadProfileDocument(path), section, key, defaultValue, capacity);
}

int ProfileInt(const IniDocument& document, std::string_view section, std::string_view key,
               int defaultValue) {
  const std::optional<std::string> value = document.Get(section, key);
  if (!value || value->empty()) return defaultValue;
  return ParseInt(*value);
}

int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int defaultValue) {
  return ProfileInt(ReadProfileDocument(path), section, key, defaultValue);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, NewFileMode newFileMode) {
  // UpdateProfile knows nothing of a refused Set: the document is then unchanged, so it returns
  // true. This flag carries the refusal out of the callback.
  bool valid = true;
  const bool written = UpdateProfile(
      path, [&](IniDocument& document) { valid = document.Set(section, key, value); },
      newFileMode);
  return valid && written;
}

bool UpdateProfile(const std::string& path, const std::function<void(IniDocument&)>& edit,
                   NewFileMode newFileMode) {
  // The mutex is not recursive, so `edit` must not call UpdateProfile or WriteProfileString, even
  // for another path.
  std::lock_guard lock(WriteLock());
  const FileContents file = ReadWholeFile(path);
  // Going on after a failed read would replace the existing file with a document holding just the
  // new edits.
  if (file.status == FileContents::Status::Failed) return false;
  IniDocument document = IniDocument::Parse(file.text);
  const std::string before = document.Text();
  edit(document);
  const std::string after = document.Text();
  // Nothing changed: the file stays as it is (a refused write must not create a missing one).
  if (after == before) return true;
  return WriteFileAtomically(path, after, newFileMode);
}

}  // namespace orvo::platform
