#pragma once
// Profile functions over INI-style files (see ini_document.h for the syntax): one key read or
// written per call, the file read afresh every time. Safe to call from any thread; writes to
// files are serialised within the process and replace the file atomically.

#include <optional>
#include <string>
#include <string_view>

namespace orvo::platform {

// The key's value; nullopt when the file cannot be read or the section or key is missing.
std::optional<std::string> ReadProfileString(const std::string& path, std::string_view section,
                                             std::string_view key);

// Creates or replaces the key, creating the section and the file as needed. False when the
// file exists but cannot be read, the names or value are not valid (IniDocument::Set) or the
// file cannot be written; the file is then unchanged.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace orvo::platform
