#pragma once
// Whole-file reads and atomic rewrites. Files that hold user data are never rewritten in place:
// the new contents go to a temporary file beside the old one, which is then renamed over it, so
// a crash or a full disk leaves either the old file or the new one, never a mix.

#include <string>
#include <string_view>

namespace orvo::platform {

struct FileContents {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::string text;
  int error = 0;  // errno of a failed read
};

FileContents ReadWholeFile(const std::string& path);

// Writes `contents` to a temporary file in the folder of `path`, flushes it to disk and renames
// it over `path`. An existing file keeps its permission bits; a new one gets 0644. False (and
// errno set) when any step fails; the old file is then untouched and no temporary file is left.
bool WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace orvo::platform
