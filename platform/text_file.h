#pragma once
// Whole-file reads and atomic rewrites. Files that hold user data are never rewritten in place:
// the new contents go to a temporary file beside the old one, which is then renamed over it, so
// a crash or a full disk leaves either the old file or the new one, never a mix.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace orvo::platform {

// Permission bits of a file that a write creates; an existing file keeps its own bits.
enum class NewFileMode : mode_t {
  Shared = 0644,     // readable by every user
  OwnerOnly = 0600,  // files that hold secrets such as password digests: an existing file is
                     // narrowed to it as well
};

struct FileContents {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::string text;
  int error = 0;  // errno of a failed read
};

FileContents ReadWholeFile(const std::string& path);

// Writes all of `data` to the descriptor, going on after partial writes and EINTR. False (and
// errno set) on the first failing write.
bool WriteAll(int fd, std::string_view data);

// Writes `contents` to a temporary file in the folder of `path`, flushes it to disk and renames
// it over `path`. An existing file keeps its permission bits (but loses every bit beyond
// OwnerOnly when that is asked); a new one gets `newFileMode`.
// False (and errno set) when any step fails or the path is empty; the old file is then untouched
// and no temporary file is left.
bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         NewFileMode newFileMode = NewFileMode::Shared);

}  // namespace orvo::platform
