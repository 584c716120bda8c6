#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace orvo::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a finished rename durable; a failure here loses nothing that was written.
void SyncFolder(const std::string& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
}

// The path a write must replace: the end of the chain when `path` is a symbolic link (a link
// to a file not yet there names the file to create). False (errno ELOOP) for a loop.
bool FollowLinks(std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= target.size()) continue;  // grew meanwhile: again
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

// A temporary file of a write to "<name>" is "<name>.orvo-<pid>-XXXXXX": the writer's process
// and mkstemp's six characters.
constexpr std::string_view kTemporaryTag = ".orvo-";
constexpr std::size_t kTemporaryRandomChars = 6;

std::string TemporaryPattern(const std::string& path) {
  return path + std::string(kTemporaryTag) + std::to_string(::getpid()) + "-" +
         std::string(kTemporaryRandomChars, 'X');
}

// The process that wrote the temporary `rest` ("<pid>-XXXXXX" after the tag); 0 when `rest` is
// not of that form.
pid_t TemporaryWriter(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || rest.size() != dash + 1 + kTemporaryRandomChars) {
    return 0;
  }
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : rest.substr(dash + 1)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return 0;
  }
  return pid;
}

// Deletes the temporaries that earlier writes to `path` left when they were cut short (their
// process is gone), each a full copy of what it was to write. Only regular files of this user
// go; those of a writer that may still run (this process, or one that exists) stay.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + std::string(kTemporaryTag);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) continue;
    const pid_t writer = TemporaryWriter(name.substr(prefix.size()));
    if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
      continue;
    }
    ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

}  // namespace

std::string DescribeFileError(int error) {
  switch (error) {
    case kNotRegularFileError: return "not a regular file";
    case kFileTooLargeError: return "the file is too large";
    default: return std::strerror(error);
  }
}

UniqueFd OpenRegularFileForReading(const std::string& path) {
  // Checked before the open: opening some devices already acts (a serial line raises its
  // control lines), and opening a FIFO for reading would wait for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return UniqueFd();
  if (!S_ISREG(info.st_mode)) {
    errno = kNotRegularFileError;
    return UniqueFd();
  }
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return fd;
  // The name may have been swapped for something else between the two looks.
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    errno = kNotRegularFileError;
    return UniqueFd();
  }
  return fd;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

FileContents ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  FileContents result;
  const auto fail = [&result](int error) {
    result.error = error;
    result.status = error == ENOENT ? FileContents::Status::Missing : FileContents::Status::Failed;
    result.text.clear();
    return result;
  };
  UniqueFd fd = OpenRegularFileForReading(path);
  if (!fd) return fail(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) == 0 && static_cast<unsigned long long>(info.st_size) > maxBytes) {
    return fail(kFileTooLargeError);
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A file that grows while it is read is held to the same cap.
    if (result.text.size() + static_cast<std::size_t>(n) > maxBytes) return fail(kFileTooLargeError);
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = FileContents::Status::Ok;
  return result;
}

LineFileReader::LineFileReader(const std::string& path) : m_fd(OpenRegularFileForReading(path)) {
  if (!m_fd) m_error = errno;
  m_buffer.resize(std::size_t{64} << 10);
}

bool LineFileReader::Fill() {
  if (m_at < m_size) return true;
  if (!m_fd || m_failed) return false;
  m_at = m_size = 0;
  for (;;) {
    const ssize_t n = ::read(m_fd.Get(), m_buffer.data(), m_buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      m_error = errno;
      m_failed = true;
      return false;
    }
    m_size = static_cast<std::size_t>(n);
    return n > 0;
  }
}

bool LineFileReader::AtEnd() { return !Fill() && !m_failed; }

LineFileReader::Result LineFileReader::Next(std::string& line, std::size_t maxLength) {
  line.clear();
  bool any = false;
  while (Fill()) {
    any = true;
    const char* start = m_buffer.data() + m_at;
    const std::size_t available = m_size - m_at;
    const void* feed = std::memchr(start, '\n', available);
    const std::size_t length = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - start)
                                               : available;
    if (line.size() + length > maxLength) {
      m_fd.Close();  // the rest is never read
      m_at = m_size = 0;
      return Result::TooLong;
    }
    line.append(start, length);
    m_at += length;
    if (feed != nullptr) {
      ++m_at;
      return Result::Line;
    }
  }
  if (m_failed) return Result::Failed;
  return any ? Result::LastLine : Result::End;
}

bool WriteFileAtomically(const std::string& linkOrPath, std::string_view contents,
                         NewFileMode newFileMode) {
  if (linkOrPath.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string path = linkOrPath;
  if (!FollowLinks(path)) return false;
  mode_t mode = static_cast<mode_t>(newFileMode);
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
    // A secret's file never stays readable by others, whatever mode it was given.
    if (newFileMode == NewFileMode::OwnerOnly) mode &= static_cast<mode_t>(NewFileMode::OwnerOnly);
  }

  // A write cut short earlier (the program killed) left a full copy behind: it goes first, so
  // that its room is free for this one.
  RemoveStaleTemporaries(path);
  std::string temporary = TemporaryPattern(path);
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return false;

  const bool written = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), contents) &&
                       ::fsync(fd.Get()) == 0;
  const int closeResult = fd.Close();
  if (!written || closeResult != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

}  // namespace orvo::platform
