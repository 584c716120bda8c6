/*
 * Writes a recording through a POSIX descriptor that FileOutput owns from creation to close.
 * Failures come back as errno values: positive from write() and close(), negated from seek() and
 * size(), whose valid results are not negative.
 */
#include "capture/output_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidgrab {
namespace {

class FileOutput final : public OutputFile {
 public:
  explicit FileOutput(int fd) : m_fd(fd) {}
  ~FileOutput() override { close(); }

  int write(const uint8_t* data, int size) override {
    // One ::write() may take only part of the data, so the loop moves past what was written and
    // repeats a call that a signal interrupted.
    while (size > 0) {
      const ssize_t written = ::write(m_fd, data, size_t(size));
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += written;
      size -= int(written);
    }
    return 0;
  }

  int64_t seek(int64_t offset, int whence) override {
    const off_t position = ::lseek(m_fd, offset, whence);
    return position < 0 ? -int64_t(errno) : int64_t(position);
  }

  int64_t size() override {
    struct stat status {};
    return ::fstat(m_fd, &status) < 0 ? -int64_t(errno) : int64_t(status.st_size);
  }

  int close() override {
    if (m_fd < 0) return 0;
    const int result = ::close(m_fd);
    // Cleared even when closing failed, so the destructor's close() cannot hit a descriptor number
    // that has since been reused.
    m_fd = -1;
    return result < 0 && errno != EINTR ? errno : 0;
  }

 private:
  int m_fd;
};

}  // namespace

std::unique_ptr<OutputFile> createOutputFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileOutput>(fd);
}

}  // namespace vidgrab
