#pragma once
// Profile functions over INI-style files (see ini_document.h for the syntax): one key read or
// written per call, the file read afresh every time. Safe to call from any thread; writes to
// files are serialised within the process and replace the file atomically.
//
// Besides the plain reads there are reads with the classic profile functions' results: a
// string read into a buffer of fixed size with a default, and an integer read.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_document.h"
#include "platform/text_file.h"

namespace orvo::platform {

// The key's value; nullopt when the file cannot be read or the section or key is missing.
std::optional<std::string> ReadProfileString(const std::string& path, std::string_view section,
                                             std::string_view key);

// The whole file as a document; an empty document when the file is missing or unreadable (so
// that every read of it gives its default).
IniDocument ReadProfileDocument(const std::string& path);

// The string a read into a buffer of `capacity` bytes gives: the value, or `defaultValue` when
// the section or key is missing (a key that is present with an empty value gives the empty
// text), cut to capacity - 1 characters. `capacity` is at least 1.
std::string ProfileString(const IniDocument& document, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t capacity);
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t capacity);

// The integer read: `defaultValue` when the section or key is missing or the value is empty;
// otherwise the value's leading decimal integer with an optional sign ("-1" is -1, "12abc" is
// 12, "abc" is 0), clamped to the int range, whatever the locale.
int ProfileInt(const IniDocument& document, std::string_view section, std::string_view key,
               int defaultValue);
int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int defaultValue);

// Creates or replaces the key, creating the section and the file as needed. False when the
// file exists but cannot be read, the names or value are not valid (IniDocument::Set) or the
// file cannot be written; the file is then unchanged.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, NewFileMode newFileMode = NewFileMode::Shared);

// Several changes in one rewrite: reads the file (a missing file is an empty document), lets
// `edit` change the document, and replaces the file with the result, all while no other write
// of this process runs. False when the file exists but cannot be read, or cannot be written;
// the file is then unchanged. What `edit` could not set is for `edit` to report.
bool UpdateProfile(const std::string& path, const std::function<void(IniDocument&)>& edit,
                   NewFileMode newFileMode = NewFileMode::Shared);

}  // namespace orvo::platform
