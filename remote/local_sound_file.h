#pragma once
// Sound files named by a peer (a controlling PC, a text-interface client) are played only when
// they are local sound or text files the sound action plays: never a URL, a device or a folder.
// A file of any other kind is treated as a missing one, so that a peer cannot learn from the
// answers which files exist. A relative name is taken in the program folder.

#include <string>

namespace orvo::remote {

enum class LocalSoundName {
  kSoundFile,  // a regular local file that is a sound or text file the sound action plays
  kMissing,    // nothing to play under the name: no file, or a file of another kind; the sound
               // action reports it as not found
  kRefused,    // a URL, or something that is no regular file (a device, a folder ...)
};

// `programFolder` ends with a slash.
LocalSoundName ClassifyLocalSoundName(const std::string& name, const std::string& programFolder);
bool IsLocalSoundFile(const std::string& name, const std::string& programFolder);

}  // namespace orvo::remote
