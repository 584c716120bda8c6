#pragma once
// Whole-file and line-by-line reads, and atomic rewrites. Files that hold user data are never
// rewritten in place: the new contents go to a temporary file beside the old one, which is then
// renamed over it, so a crash or a full disk leaves either the old file or the new one, never a
// mix.
//
// Reads take only regular files: a named pipe, a device or a folder that a user names by mistake
// is refused before it is opened for reading (a pipe would block until a writer came, /dev/zero
// never ends), and a whole-file read refuses a file larger than its cap without reading it.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace orvo::platform {

// Permission bits of a file that a write creates; an existing file keeps its own bits.
enum class NewFileMode : mode_t {
  Shared = 0644,     // readable by every user
  OwnerOnly = 0600,  // files that hold secrets such as password digests: an existing file is
                     // narrowed to it as well
};

// The error of a refused read: the path names something other than a regular file.
inline constexpr int kNotRegularFileError = EINVAL;
// The error of a refused read: the file is larger than the read's cap.
inline constexpr int kFileTooLargeError = EFBIG;

// The cap of ReadWholeFile: far above any settings, index, configuration or world file, and
// above the largest picture the image layer decodes.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t{256} << 20;

struct FileContents {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::string text;
  int error = 0;  // errno of a failed read, or one of the two refusals above
};

// The reason of a failed read for a log or a message ("not a regular file", "No such file or
// directory").
std::string DescribeFileError(int error);

// Opens a regular file for reading, close-on-exec, without blocking. Anything else is refused
// with errno kNotRegularFileError (a FIFO or device is never opened); errno of open(2) otherwise.
UniqueFd OpenRegularFileForReading(const std::string& path);

// The whole file; Failed with kFileTooLargeError when it holds more than `maxBytes`.
FileContents ReadWholeFile(const std::string& path, std::size_t maxBytes = kMaxWholeFileBytes);

// Reads a regular file one line at a time through a fixed buffer, so that memory stays bounded
// by the longest line a caller accepts, whatever the file holds.
class LineFileReader {
 public:
  enum class Result {
    Line,     // a line ending with a line feed
    LastLine, // the file's last bytes, without a line feed
    TooLong,  // no line feed within the allowed length; the reader stops here
    End,      // nothing more
    Failed,   // a read error (Error() tells which)
  };

  // Opens the file; Opened() is false (and Error() tells why) when it is missing, unreadable or
  // not a regular file.
  explicit LineFileReader(const std::string& path);

  bool Opened() const { return static_cast<bool>(m_fd); }
  int Error() const { return m_error; }

  // The next line without its line feed, at most `maxLength` bytes before it.
  Result Next(std::string& line, std::size_t maxLength);
  // True when no byte is left (a read error counts as the end; Next then reports it).
  bool AtEnd();

 private:
  bool Fill();

  UniqueFd m_fd;
  int m_error = 0;
  bool m_failed = false;
  std::vector<char> m_buffer;
  std::size_t m_at = 0;
  std::size_t m_size = 0;
};

// Writes all of `data` to the descriptor, going on after partial writes and EINTR. False (and
// errno set) on the first failing write.
bool WriteAll(int fd, std::string_view data);

// Writes `contents` to a temporary file in the folder of `path` ("<path>.orvo-<pid>-XXXXXX"),
// flushes it to disk and renames it over `path`. Temporaries of `path` that an earlier write
// left behind when its process was killed are deleted first. When `path` is a symbolic link (or a chain of them), the file it leads to is
// the one replaced, in its own folder, and the link stays. An existing file keeps its permission
// bits (but loses every bit beyond OwnerOnly when that is asked); a new one gets `newFileMode`.
// False (and errno set) when any step fails or the path is empty; the old file is then untouched
// and no temporary file is left.
bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         NewFileMode newFileMode = NewFileMode::Shared);

}  // namespace orvo::platform
