#include "remote/local_sound_file.h"

#include <sys/stat.h>

#include <algorithm>

namespace orvo::remote {

bool IsLocalSoundFile(const std::string& name, const std::string& programFolder) {
  if (name.find("://") != std::string::npos) return false;
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() != '/') path = programFolder + path;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace orvo::remote
