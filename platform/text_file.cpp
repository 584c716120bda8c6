#include "platform/text_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.h"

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

}  // namespace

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

FileContents ReadWholeFile(const std::string& path) {
  FileContents result;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    result.error = errno;
    result.status = errno == ENOENT ? FileContents::Status::Missing : FileContents::Status::Failed;
    return result;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      result.status = FileContents::Status::Failed;
      result.text.clear();
      return result;
    }
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = FileContents::Status::Ok;
  return result;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         NewFileMode newFileMode) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  mode_t mode = static_cast<mode_t>(newFileMode);
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
    // A secret's file never stays readable by others, whatever mode it was given.
    if (newFileMode == NewFileMode::OwnerOnly) mode &= static_cast<mode_t>(NewFileMode::OwnerOnly);
  }

  std::string temporary = path + ".XXXXXX";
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
