/*
 * Builds the output path of a photo or video and tests paths against file system limits.
 * MakeRecordFilePath normalises the slashes first, then checks names from a peer, then splits the
 * name and fills in its missing parts. Each step relies on the one before, since the checks and
 * the split look only for "/".
 */
#include "behaviors/record_file_names.h"

#include <limits.h>
#include <unistd.h>

#include <filesystem>

#include "app/app_log.h"
#include "app/images/image_file.h"
#include "platform/text_case.h"

namespace orvo::behaviors {
namespace {

struct NameParts {
  std::string folder;  // with its last "/", empty when none
  std::string base;
  std::string extension;  // with its ".", empty when none
};

// The dot is looked for after the last slash only, so "a.b/c" has no extension. A name such as
// ".jpg" gives an empty base and the extension ".jpg".
NameParts SplitName(const std::string& name) {
  NameParts parts;
  const std::size_t slash = name.rfind('/');
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (slash != std::string::npos) parts.folder = name.substr(0, slash + 1);
  const std::size_t dot = file.rfind('.');
  parts.base = dot == std::string::npos ? file : file.substr(0, dot);
  if (dot != std::string::npos) parts.extension = file.substr(dot);
  return parts;
}

// Compares whole components: "a/../b" and a closing "/.." match, "a..b" does not.
bool HasParentComponent(const std::string& name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::string Slashes(std::string text) {
  for (char& c : text) c = c == '\\' ? '/' : c;
  return text;
}

}  // namespace

std::string MakeRecordFilePath(CBehavior& record, RecordKind kind, const std::string& programFolder, bool fromPeer) {
  const bool photo = kind == RecordKind::Photo;
  const char* const defaultBase = photo ? "photo" : "video";
  const std::string extension = photo ? app::GetImageFileExtension(record.PhotoFormat) : ".avi";
  std::string name;
  std::string sequence;
  if (record.RecordSaveToFile != 0) {
    name = Slashes(record.RecordFileName);
    // A reference into the record, so the increment below changes the record itself, before any
    // file is written.
    int& number = photo ? record.PhotoSequence : record.VideoSequence;
    if ((photo ? record.PhotoAutoSequence : record.VideoAutoSequence) != 0) {
      sequence = std::to_string(number);
      ++number;
    }
  }
  if (fromPeer && !name.empty() && (name.front() == '/' || HasParentComponent(name))) {
    app::LogPrintf(kPeerRecordNameText, photo ? "photo" : "video", record.RecordFileName.c_str(),
                   (programFolder + defaultBase + extension).c_str());
    // Only the name is dropped. A sequence number already taken stays, so number 7 still gives
    // "photo7" in the program folder.
    name.clear();
  }
  NameParts parts = SplitName(name);
  // Only a folder starting with "/" is kept: "clips/a.avi" becomes "a.avi" in the program folder.
  if (parts.folder.empty() || parts.folder.front() != '/') parts.folder = programFolder;
  if (parts.base.empty()) parts.base = defaultBase;
  const bool extensionKept =
      photo ? platform::EqualsIgnoringCase(parts.extension, extension) : parts.extension == extension;
  if (!extensionKept) parts.extension = extension;
  return parts.folder + parts.base + sequence + parts.extension;
}

bool PathFitsFileSystem(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // pathconf needs an existing path, so the search climbs until it meets a folder; "." stands in
  // when none is left.
  std::error_code error;
  while (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder = folder.parent_path();
  const std::string probe = folder.empty() ? "." : folder.string();
  long nameMax = ::pathconf(probe.c_str(), _PC_NAME_MAX);
  long pathMax = ::pathconf(probe.c_str(), _PC_PATH_MAX);
  // pathconf gives -1 for an error as well as for no fixed limit; the system constants then apply.
  if (nameMax <= 0) nameMax = NAME_MAX;
  if (pathMax <= 0) pathMax = PATH_MAX;
  // The path limit counts the closing null, hence ">=". The name limit below does not: with a
  // limit of 255, a component of 255 bytes passes and one of 256 fails.
  if (static_cast<long>(path.size()) >= pathMax) return false;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (static_cast<long>(end - start) > nameMax) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace orvo::behaviors
