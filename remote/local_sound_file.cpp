#include "remote/local_sound_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "behaviors/sound/sound_file_kind.h"

namespace orvo::remote {

LocalSoundName ClassifyLocalSoundName(const std::string& name, const std::string& programFolder) {
  if (name.find("://") != std::string::npos) return LocalSoundName::kRefused;
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() != '/') path = programFolder + path;
  struct stat info {};
  // Whatever keeps the name from being looked up (no such file, a file taken for a folder, a
  // folder that may not be searched) counts as missing.
  if (::stat(path.c_str(), &info) != 0) return LocalSoundName::kMissing;
  if (!S_ISREG(info.st_mode)) return LocalSoundName::kRefused;
  return behaviors::IsPlayableSoundFile(path) ? LocalSoundName::kSoundFile : LocalSoundName::kMissing;
}

bool IsLocalSoundFile(const std::string& name, const std::string& programFolder) {
  return ClassifyLocalSoundName(name, programFolder) == LocalSoundName::kSoundFile;
}

}  // namespace orvo::remote
