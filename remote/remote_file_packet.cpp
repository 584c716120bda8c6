/*
 * Turns a file on disk into the bytes of a file packet and back. BuildFilePacket writes the header
 * and, on request, the contents; on the receiving side ParseFileHeader checks and splits the
 * bytes, and SaveFileContents writes them out once HasWholeContents agrees. A parsed header's
 * contents are a view into the packet's data, so that data must outlive the header.
 */
#include "remote/remote_file_packet.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/little_endian.h"
#include "platform/text_file.h"
#include "platform/unique_fd.h"
#include "remote/remote_packet.h"

namespace orvo::remote {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kEpochDifferenceSeconds = 11644473600ULL;

// One read may return fewer bytes than asked, so it loops until all have arrived. An interrupted
// read is retried; end of file before `size` bytes counts as failure.
bool ReadExactly(int fd, std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// Unsigned wrap-around keeps times before 1970 right: a tv_sec of -1 gives 11644473599 seconds.
// Nanoseconds are cut to whole 100 ns units, so 250 ns adds 2.
std::uint64_t FileTimeFromTimespec(const timespec& time) {
  const std::uint64_t seconds = static_cast<std::uint64_t>(time.tv_sec) + kEpochDifferenceSeconds;
  return seconds * 10'000'000ULL + static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

std::optional<std::vector<std::uint8_t>> BuildFilePacket(const std::string& name, const std::string& diskPath,
                                                         bool withContents) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, so the regular-file check
  // below gets to reject it.
  platform::UniqueFd fd(::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const std::string_view shownName(name.c_str());  // up to its first NUL
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t total = kFileHeaderFixedSize + shownName.size() + (withContents ? size : 0);
  // The size field has 32 bits, so that limit holds even when the contents are left out; the
  // packet limit counts the contents only when they are sent.
  if (size > UINT32_MAX || total > MaxPacketLength(app::RP_BEHAVIORS)) return std::nullopt;

  std::vector<std::uint8_t> data;
  data.reserve(total);
  const std::uint64_t fileTime = FileTimeFromTimespec(info.st_mtim);
  platform::AppendLe32(data, static_cast<std::uint32_t>(fileTime));
  platform::AppendLe32(data, static_cast<std::uint32_t>(fileTime >> 32));
  platform::AppendLe32(data, static_cast<std::uint32_t>(size));
  data.insert(data.end(), shownName.begin(), shownName.end());
  data.insert(data.end(), 4, 0);  // the NUL and 3 reserved bytes
  if (withContents) {
    const std::size_t start = data.size();
    data.resize(start + size);
    // Reads just the size fstat gave: a file that has grown since is cut there, one that has
    // shrunk gives nullopt.
    if (!ReadExactly(fd.Get(), data.data() + start, size)) return std::nullopt;
  }
  return data;
}

// For the name "a.txt" the NUL is at offset 17, the reserved bytes at 18 to 20, and the contents
// start at 21. The reserved bytes must be present, but their values are not checked.
std::optional<RemoteFileHeader> ParseFileHeader(std::span<const std::uint8_t> data) {
  if (data.size() < kFileHeaderFixedSize) return std::nullopt;
  const auto nameBegin = data.begin() + 12;
  const auto nul = std::find(nameBegin, data.end(), std::uint8_t{0});
  if (nul == data.end()) return std::nullopt;
  const std::uint64_t nameLength = static_cast<std::uint64_t>(nul - nameBegin);
  const std::uint64_t headerSize = nameLength + kFileHeaderFixedSize;
  if (data.size() < headerSize) return std::nullopt;
  RemoteFileHeader header;
  header.fileTime = platform::LoadLe32(data.data()) | std::uint64_t{platform::LoadLe32(data.data() + 4)} << 32;
  header.size = platform::LoadLe32(data.data() + 8);
  header.name.assign(nameBegin, nul);
  header.contents = data.subspan(headerSize);
  return header;
}

// Extra bytes fail as well as missing ones. A file-info packet passes only if the announced size
// is 0.
bool HasWholeContents(const RemoteFileHeader& header) {
  return header.contents.size() == std::uint64_t{header.size};
}

bool SaveFileContents(const RemoteFileHeader& header, const std::string& savePath) {
  if (!HasWholeContents(header)) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(header.contents.data()), header.contents.size());
  return platform::WriteFileAtomically(savePath, bytes);
}

}  // namespace orvo::remote
