#include "behaviors/sound/sound_file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/unique_fd.h"

namespace orvo::behaviors {
namespace {

// Enough of a file to know its kind: every header below, and a stretch of text.
constexpr std::size_t kHeadBytes = 512;

bool StartsWith(std::string_view head, std::string_view prefix) { return head.substr(0, prefix.size()) == prefix; }

// "RIFF", the chunk size, "WAVE".
bool IsWaveHead(std::string_view head) { return StartsWith(head, "RIFF") && head.substr(8, 4) == "WAVE"; }

bool IsTextHead(std::string_view head) { return head.find('\0') == std::string_view::npos; }

// An ID3v2 tag, an MPEG audio frame (eleven sync bits), or an ASF header object.
bool IsMediaHead(std::string_view head) {
  constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  if (StartsWith(head, "ID3")) return true;
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
      (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0) {
    return true;
  }
  return StartsWith(head, std::string_view(reinterpret_cast<const char*>(kAsfHeader), sizeof kAsfHeader));
}

// The first bytes of the regular file at `path`; false when it cannot be read or is no regular file.
bool ReadHead(const std::string& path, std::string& head) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return false;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  head.assign(kHeadBytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.Get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return true;
}

}  // namespace

SoundFileKind SoundFileKindOf(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".wav") return SoundFileKind::kWave;
  if (ext == ".txt") return SoundFileKind::kText;
  if (ext == ".mp3" || ext == ".wma") return SoundFileKind::kMedia;
  return SoundFileKind::kUnknown;
}

bool IsPlayableSoundFile(const std::string& path) {
  const SoundFileKind kind = SoundFileKindOf(path);
  std::string head;
  if (kind == SoundFileKind::kUnknown || !ReadHead(path, head)) return false;
  switch (kind) {
    case SoundFileKind::kWave: return IsWaveHead(head);
    case SoundFileKind::kText: return IsTextHead(head);
    case SoundFileKind::kMedia: return IsMediaHead(head);
    case SoundFileKind::kUnknown: break;
  }
  return false;
}

}  // namespace orvo::behaviors
