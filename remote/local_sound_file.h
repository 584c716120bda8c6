#pragma once
// Sound files named by a peer (a controlling PC, a text-interface client) are played only when
// they are regular local files: never a URL, a device or a folder. A relative name is taken in
// the program folder.

#include <string>

namespace orvo::remote {

enum class LocalSoundName {
  kRegularFile,  // a regular local file
  kMissing,      // a local name under which nothing exists (the sound action reports it)
  kRefused,      // a URL, or something that is no regular file (a device, a folder ...)
};

// `programFolder` ends with a slash.
LocalSoundName ClassifyLocalSoundName(const std::string& name, const std::string& programFolder);
bool IsLocalSoundFile(const std::string& name, const std::string& programFolder);

}  // namespace orvo::remote
