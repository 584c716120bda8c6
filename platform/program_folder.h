#pragma once
// Where the program's own files live, and stored paths at the file-system boundary.

#include <string>
#include <string_view>

namespace orvo::platform {

// The folder named by the environment variable ORVO_HOME when it is set and not empty,
// otherwise the folder of the running executable. No trailing slash.
std::string ProgramFolder();

// A stored path (which may use backslashes as separators) as this system's file name.
std::string NativePath(std::string_view storedPath);

}  // namespace orvo::platform
