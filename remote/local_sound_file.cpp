/*
 * Decides whether a sound name sent by a peer may be played, by asking the file system what the
 * name leads to; IsLocalSoundFile reduces the answer to yes or no.
 */
#include "remote/local_sound_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace orvo::remote {

LocalSoundName ClassifyLocalSoundName(const std::string& name, const std::string& programFolder) {
  if (name.find("://") != std::string::npos) return LocalSoundName::kRefused;
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  // An empty name becomes the program folder itself, which is refused below as no regular file.
  if (path.empty() || path.front() != '/') path = programFolder + path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? LocalSoundName::kMissing : LocalSoundName::kRefused;
  return S_ISREG(info.st_mode) ? LocalSoundName::kRegularFile : LocalSoundName::kRefused;
}

bool IsLocalSoundFile(const std::string& name, const std::string& programFolder) {
  return ClassifyLocalSoundName(name, programFolder) == LocalSoundName::kRegularFile;
}

}  // namespace orvo::remote
