#pragma once
// Where a behaviour's photo or video goes. The name starts from RecordFileName when
// RecordSaveToFile is set (with the record's sequence number appended to the base name and
// advanced when auto-sequence is on), else it is empty; it is completed from the default
// (program folder + "photo" or "video"):
//   - a name that is not a full path, or has no folder, takes the program folder (a relative
//     folder in it is dropped);
//   - an empty base name takes the default's;
//   - a photo's extension that differs, letter case aside, from its format's becomes the
//     format's; a video's extension becomes ".avi" unless it is exactly that.
// Stored names keep their backslashes; they are made slashes here. The joined path is never
// cut: a path too long for the file system fails where it is used.
//
// A behaviour set received from a peer decides nothing outside the program folder: a full path
// or a name with a ".." component is replaced by the default, with a log line.

#include <string>

#include "behaviors/behavior.h"

namespace orvo::behaviors {

inline constexpr const char* kPeerRecordNameText = "Ignoring %s file name '%s' from another computer; using %s";

enum class RecordKind { Photo, Video };

// `programFolder` ends with "/". Advances the record's sequence number where one is used.
std::string MakeRecordFilePath(CBehavior& record, RecordKind kind, const std::string& programFolder, bool fromPeer);

// True when every component of `path` fits the file system's name limit and the whole path its
// path limit (asked of the nearest existing folder).
bool PathFitsFileSystem(const std::string& path);

}  // namespace orvo::behaviors
