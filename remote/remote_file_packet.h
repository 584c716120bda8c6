#pragma once
// File packets: a whole file (or only its time, size and name) in one packet's data.
//
//   offset 0          u32  last-write time, low 32 bits  } 100 ns units since 1601-01-01 UTC
//   offset 4          u32  last-write time, high 32 bits }
//   offset 8          u32  file size in bytes
//   offset 12         the name as the sender gave it, with its NUL
//   then              3 reserved bytes (0)
//   offset 16+strlen  the file's contents (a full file packet only)
//
// A received header is trusted only as far as the packet reaches: the name's NUL must lie
// inside the data, and lengths are compared in 64 bits (strlen + 16 + size wraps in 32).

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvo::remote {

// The fixed part of a file packet besides the name's bytes: three u32, the NUL, 3 reserved.
inline constexpr std::uint32_t kFileHeaderFixedSize = 16;

struct RemoteFileHeader {
  std::uint64_t fileTime = 0;  // 100 ns units since 1601-01-01 UTC
  std::uint32_t size = 0;
  std::string name;
  // The bytes that follow the header in the packet (empty for a file-info packet).
  std::span<const std::uint8_t> contents;
};

// A file's last-write time as 100 ns units since 1601-01-01 UTC.
std::uint64_t FileTimeFromTimespec(const timespec& time);

// The data of a file packet for the file at `diskPath`, named `name` in the packet; the
// contents only when `withContents`. nullopt when the file is missing, is not a regular file,
// cannot be read whole, or does not fit a packet.
std::optional<std::vector<std::uint8_t>> BuildFilePacket(const std::string& name, const std::string& diskPath,
                                                         bool withContents);

// The header of a received file packet; nullopt when the name's NUL is not inside the data.
std::optional<RemoteFileHeader> ParseFileHeader(std::span<const std::uint8_t> data);

// True when the packet holds the whole file its header announces (length = strlen + 16 + size).
bool HasWholeContents(const RemoteFileHeader& header);

// Writes the contents of a full file packet to `savePath` through a temporary file renamed
// over it; false (nothing changed) when the packet is not whole or the write fails.
bool SaveFileContents(const RemoteFileHeader& header, const std::string& savePath);

}  // namespace orvo::remote
