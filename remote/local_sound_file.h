#pragma once
// Sound files named by a peer (a controlling PC, a text-interface client) are played only when
// they are regular local files: never a URL, a device or a folder. A relative name is taken in
// the program folder.

#include <string>

namespace orvo::remote {

// `programFolder` ends with a slash.
bool IsLocalSoundFile(const std::string& name, const std::string& programFolder);

}  // namespace orvo::remote
