#pragma once
// Where a recording's bytes go: a file opened close-on-exec, written with its errors kept (a full
// disk is an error the recording reports, not one it swallows).

#include <cstdint>
#include <memory>
#include <string>

namespace vidgrab {

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // 0, or the errno value of the failure.
  virtual int write(const uint8_t* data, int size) = 0;
  // The new position, or -errno. `whence` is SEEK_SET, SEEK_CUR or SEEK_END.
  virtual int64_t seek(int64_t offset, int whence) = 0;
  virtual int64_t size() = 0;
  // Closes the file; 0 or errno.
  virtual int close() = 0;
};

// Creates (or truncates) the file; null with the reason in `error` when it cannot.
std::unique_ptr<OutputFile> createOutputFile(const std::string& path, std::string& error);

}  // namespace vidgrab
