/*
 * Carries both ends of the library exchange in one class: HandleServerPacket and
 * SendLibraryToController serve the robot, HandleClientPacket and the Request methods the
 * controlling PC. A listing runs in a fixed order of identity, index file, one info packet per
 * picture and end packet; the PC opens its cache, loads the index, marks the listed pictures and
 * finally purges the rest and asks for what it lacks. Adding an object is a chain over both ends:
 * snapshot request, frame kept in m_still on each side, a name confirmed on the PC, the robot
 * saving its still, and only then the new index sent back. Pending state (links, flags, the
 * waiting entry and image request) decides which answers are accepted.
 */
#include "remote/library_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/app_log.h"
#include "app/camera/camera_view_payload.h"
#include "app/camera/detection_event.h"
#include "app/images/image_file.h"
#include "app/objects/library_index.h"
#include "app/remote_packet_types.h"
#include "platform/number_text.h"
#include "remote/remote_file_packet.h"
#include "remote/remote_packet.h"

namespace orvo::remote {

using namespace app;

namespace {

// Changes ASCII letters only, 'A' (65) to 'a' (97), whatever the locale, so the bytes of a UTF-8
// name pass through unchanged.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// The length test comes first because the subtraction is unsigned and would wrap for a text
// shorter than the tail.
bool EndsWith(const std::string& text, const char* tail) {
  const std::string_view t(tail);
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// A stored path with forward slashes, when it is relative and stays below its folder (no "..",
// no absolute or drive path, nothing empty); nullopt otherwise.
std::optional<std::string> ConfinedRelativePath(const std::string& stored) {
  std::string path = stored;
  // Done before the split, so "..\x" and "a\..\b" are caught by the same test as their
  // forward-slash forms.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() == '/' || (path.size() >= 2 && path[1] == ':')) return std::nullopt;
  std::size_t start = 0;
  // Runs while start equals the size too, so a trailing slash yields a last empty part and is
  // refused: for "a/" the first part ends at 1, start becomes 2, and the part from 2 to 2 is
  // empty. For "a/b" start ends at 4, past the size of 3.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, end - start);
    if (part == ".." || part.empty()) return std::nullopt;
    start = end + 1;
  }
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there and a
  // UTF-8 name would be refused as a control character.
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  return path;
}

std::uint32_t U32(const CRemotePacket& packet) { return DecodeU32(packet.Data()).value_or(0); }

}  // namespace

// Called once per number, so "64 48 my pic.bmp" gives 64, then 48, and leaves "my pic.bmp"; blanks
// inside the path survive because only the first one is looked for.
int PopLeadingInt(std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return 0;
  const std::string field = text.substr(0, blank);
  // The field is removed before it is checked, so the text has moved on even when -1 is returned.
  text.erase(0, blank + 1);
  // Nine digits at most keep the value at 999999999 or less, which fits a 32-bit int, so std::stoi
  // below cannot throw.
  if (field.empty() || field.size() > 9 ||
      !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::stoi(field);
}

// Puts the 16 bytes out in their stored order, two lowercase digits each, giving the 36-character
// form that IsLibraryGuid describes and the controlling PC's cache requires as a folder name.
std::string MakeLibraryGuid() {
  uuid_t id;
  uuid_generate(id);
  // Widened to unsigned so that shifting a first byte of 0x80 or more by 24 does not run into the
  // sign bit of an int.
  const auto b = [&id](int i) { return static_cast<unsigned>(id[i]); };
  const unsigned first = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  return platform::FormatC(40, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", first, b(4) << 8 | b(5),
                           b(6) << 8 | b(7), b(8), b(9), b(10), b(11), b(12), b(13), b(14), b(15));
}

std::string SaveSnapshotResultText(std::uint32_t result) {
  switch (result) {
    case kSnapshotUnknownFormat: return kUnknownFormatText;
    case kSnapshotFileExists: return kFileExistsText;
    case kSnapshotWriteError: return kErrorWritingText;
    case kSnapshotNameTooLong:
      // Fills the limit into the text as 260, in step with SaveSnapshot, which refuses a path of
      // 260 characters and takes one of 259.
      return platform::FormatC(128, kNameTooLongText, static_cast<int>(kMaxSnapshotPath));
    default: return {};
  }
}

// m_cache is built from the member, not from the parameter, which has been moved from by then.
// This relies on m_programFolder being declared before m_cache in the class.
CLibrarySync::CLibrarySync(std::string programFolder, CRemoteConnection& server, CRemoteConnection& client,
                           Prompts& prompts)
    : m_programFolder(std::move(programFolder)),
      m_server(server),
      m_client(client),
      m_prompts(prompts),
      m_cache(m_programFolder) {}

// --- Robot -----------------------------------------------------------------------------------

void CLibrarySync::SendLibraryToController() {
  if (!ControllerLoggedIn() || m_host == &m_noHost) return;  // no library here to list
  std::string guid = m_host->ServerGuid();
  // The identity names the controller's cache folder, so a new one is handed to the host at once;
  // a different identity at the next login would make the controller start with another folder.
  if (guid.empty()) {
    guid = MakeLibraryGuid();
    m_host->SetServerGuid(guid);
  }
  // Goes first because the controller opens its cache on it, and both the index copy and the
  // picture lookups that follow need that cache.
  m_server.Send(RP_LIBRARY_GUID, EncodeText(guid));
  const std::string indexPath = m_host->LibraryIndexPath();
  if (!indexPath.empty()) m_server.SendFile(RP_LIBRARY_INDEX, indexPath, indexPath);
  if (const CObjectLibrary* library = m_host->Library()) {
    // The info packet carries the path as the library stores it, the key the controller uses for
    // its cache and requests, while the file itself is found through the resolved path.
    for (int i = 0; i < library->Count(); ++i) {
      const CObjectLibraryEntry* entry = library->GetEntry(i);
      m_server.SendFileInfo(RP_LIBRARY_IMAGE_INFO, entry->m_imageFile, library->ResolvePath(entry->m_imageFile));
    }
  }
  // Must be last: on it the controller deletes each cached picture that the listing did not name.
  m_server.Send(RP_LIBRARY_END);
}

void CLibrarySync::OnIndexSaved() {
  if (ControllerLoggedIn()) SendLibraryToController();
}

// The three index packets take the same path through ReceiveIndex and differ only in the training
// that follows: none for an update, all for a delete, the untrained for an add.
bool CLibrarySync::HandleServerPacket(const CRemotePacket& packet) {
  switch (packet.Type()) {
    case RP_LIBRARY_INDEX_UPDATE:
      ReceiveIndex(packet, RemoteLibraryHost::kTrainNone);
      return true;
    case RP_LIBRARY_INDEX_DELETE:
      ReceiveIndex(packet, RemoteLibraryHost::kTrainAll);
      return true;
    case RP_LIBRARY_INDEX_ADD:
      ReceiveIndex(packet, RemoteLibraryHost::kTrainNew);
      return true;
    case RP_THUMBNAIL_REQUEST:
      AnswerThumbnail(packet);
      return true;
    case RP_IMAGE_REQUEST:
      AnswerImage(packet);
      return true;
    case RP_SAVE_SNAPSHOT:
      // Each result is replied, refusals included, since the controller holds its new entry until
      // an answer comes.
      m_server.Reply(packet, RP_SAVE_SNAPSHOT_RESULT, EncodeU32(SaveSnapshot(DecodeText(packet.Data()))));
      return true;
    case RP_OBJECT_SNAPSHOT_REQUEST:
      TakeSnapshotFor(packet, m_objectSnapshotLink, RP_OBJECT_SNAPSHOT_FAILED);
      return true;
    case RP_COLOR_SNAPSHOT_REQUEST:
      TakeSnapshotFor(packet, m_colorSnapshotLink, RP_COLOR_SNAPSHOT_FAILED);
      return true;
    default:
      return false;
  }
}

// A controller's snapshot request stays pending until the frame comes; without a camera it
// fails at once. The answer goes only to the link the request came over.
void CLibrarySync::TakeSnapshotFor(const CRemotePacket& request, std::uint64_t& pendingLink, std::uint32_t failedType) {
  // Recorded before the snapshot is started, so a frame that arrives during the call already finds
  // its requester.
  pendingLink = request.Link();
  if (!m_host->TakeSnapshot()) {
    pendingLink = 0;
    m_server.Reply(request, failedType);
  }
}

bool CLibrarySync::OnSnapshotTaken(const CDib24Bitmap& frame) {
  if (m_colorSnapshotLink != 0) {
    // The link is cleared as it is taken, so one request is answered by one frame. A colour frame
    // leaves m_still alone, and an object snapshot waiting to be saved is not replaced by it.
    CRemoteConnection::ReplySink reply(m_server, std::exchange(m_colorSnapshotLink, 0));
    if (!frame.SendTagged(reply, RP_COLOR_SNAPSHOT, 0)) reply.SendPacket(RP_COLOR_SNAPSHOT_FAILED, {});
    return true;
  }
  if (m_objectSnapshotLink == 0) return false;
  CRemoteConnection::ReplySink reply(m_server, std::exchange(m_objectSnapshotLink, 0));
  // Kept because the controller's later RP_SAVE_SNAPSHOT carries only a file name; SaveSnapshot
  // writes this frame.
  m_still = frame;
  if (!m_still.SendTagged(reply, RP_OBJECT_SNAPSHOT, 0)) reply.SendPacket(RP_OBJECT_SNAPSHOT_FAILED, {});
  return true;
}

std::string CLibrarySync::InsideProgramFolder(const std::string& storedPath) const {
  const auto relative = ConfinedRelativePath(storedPath);
  return relative ? m_programFolder + *relative : std::string();
}

// One path that fails refuses the whole index. A path passes when it is empty, already named by
// the current library, or confined to the program folder: "pics\a.bmp" passes by its form,
// "C:\pics\a.bmp" only if an entry names it now.
bool CLibrarySync::IndexPathsAllowed(const std::string& text) const {
  const LibraryIndex index = ParseLibraryIndex(text, 1);
  const CObjectLibrary* library = m_host->Library();
  // Compares the text exactly and keeps the two kinds apart, so a path known as a sound file does
  // not pass as an image. Without a library nothing is known and only confined paths pass.
  const auto known = [library](const std::string& path, bool sound) {
    if (library == nullptr) return false;
    for (int i = 0; i < library->Count(); ++i) {
      const CObjectLibraryEntry* entry = library->GetEntry(i);
      if ((sound ? entry->m_soundFile : entry->m_imageFile) == path) return true;
    }
    return false;
  };
  for (const IndexEntry& entry : index.entries) {
    for (const auto& [path, sound] : {std::pair{entry.imageFile, false}, std::pair{entry.soundFile, true}}) {
      if (path.empty() || known(path, sound) || ConfinedRelativePath(path)) continue;
      LogPrintf("Refused a library index from the remote system: it names %s outside the program folder",
                path.c_str());
      return false;
    }
  }
  return true;
}

void CLibrarySync::ReceiveIndex(const CRemotePacket& packet, RemoteLibraryHost::Training training) {
  const auto file = ParseFileHeader(packet.Data());
  const std::string indexPath = m_host->LibraryIndexPath();
  if (!file || !HasWholeContents(*file) || indexPath.empty()) {
    LogPrintf("Received a malformed library index from the remote system");
    return;
  }
  // Checked on the received bytes before saving, because saving replaces the robot's own index and
  // the reload then opens the files it names.
  if (!IndexPathsAllowed(std::string(file->contents.begin(), file->contents.end()))) return;
  if (!SaveFileContents(*file, indexPath)) return;  // not saved: nothing reloads
  m_host->ReloadLibrary(training);
}

// Ties picture requests to the library: a name is served only if an entry carries exactly that
// path and has a picture loaded. An entry with an empty picture is passed over, and a later one
// with the same path may still match.
const CObjectLibraryEntry* CLibrarySync::FindWithImage(const std::string& path) const {
  const CObjectLibrary* library = m_host->Library();
  if (library == nullptr) return nullptr;
  for (int i = 0; i < library->Count(); ++i) {
    const CObjectLibraryEntry* entry = library->GetEntry(i);
    if (entry->m_imageFile == path && !entry->m_image.IsEmpty()) return entry;
  }
  return nullptr;
}

// The request reads "width height path". Text without the numbers gives 0 or -1 from
// PopLeadingInt, which the range test turns away, and the request then gets no answer.
void CLibrarySync::AnswerThumbnail(const CRemotePacket& request) {
  std::string path = DecodeText(request.Data());
  const int width = PopLeadingInt(path);
  const int height = PopLeadingInt(path);
  const auto inRange = [](int side) { return side >= 1 && side <= static_cast<int>(kMaxThumbnailSide); };
  if (!inRange(width) || !inRange(height) || path.empty()) return;
  const CObjectLibraryEntry* entry = FindWithImage(path);
  if (entry == nullptr) return;
  // Drawn from the image itself (the library keeps a thumbnail of its own size only).
  CDib24Bitmap image;
  // Falls back to the entry's own picture when the file cannot be read, so a thumbnail can still
  // be drawn.
  const CDib24Bitmap& source = m_host->Library()->ReadFullImage(*entry, &image) ? image : entry->m_image;
  CRemoteConnection::ReplySink reply(m_server, request);
  StretchFrame(source, width, height).SendNamed(reply, RP_THUMBNAIL, path);
}

void CLibrarySync::AnswerImage(const CRemotePacket& request) {
  const std::string name = DecodeText(request.Data());
  CRemoteConnection::ReplySink reply(m_server, request);
  // Tested before the library, since this picture belongs to a page and need not be an entry's
  // image.
  if (name == kCalibrationImageName) {
    CDib24Bitmap image;
    if (m_host->LoadCalibrationImage(image)) image.SendNamed(reply, RP_IMAGE, name);
    return;
  }
  // The library keeps only a thumbnail: the image is read from its file again.
  CDib24Bitmap image;
  if (const CObjectLibraryEntry* entry = FindWithImage(name);
      entry != nullptr && m_host->Library()->ReadFullImage(*entry, &image)) {
    image.SendNamed(reply, RP_IMAGE, name);
  }
}

// The checks run from the name to the disk, and the first that fails gives the result: a path of
// 300 characters with an unknown ending reports the length, not the format. Only the ending is
// compared in lowercase, so "Pics/A.BMP" is written as a bitmap under its own spelling.
std::uint32_t CLibrarySync::SaveSnapshot(const std::string& path) {
  const std::string lower = Lower(path);
  int format = -1;
  if (EndsWith(lower, ".bmp")) format = kImageBmp;
  if (EndsWith(lower, ".tif")) format = kImageTiff;
  if (EndsWith(lower, ".png")) format = kImagePng;
  if (path.size() >= kMaxSnapshotPath) return kSnapshotNameTooLong;
  if (format < 0) return kSnapshotUnknownFormat;
  const std::string target = InsideProgramFolder(path);
  if (target.empty()) {
    LogPrintf("Refused to save a snapshot outside the program folder: %s", path.c_str());
    return kSnapshotWriteError;
  }
  struct stat info {};
  // lstat does not follow a symbolic link, so a link whose target is missing also counts as an
  // existing file.
  if (::lstat(target.c_str(), &info) == 0) return kSnapshotFileExists;
  if (m_still.IsEmpty()) return kSnapshotWriteError;
  // Written beside the target, then linked to its name: an existing file is never replaced.
  std::string temp = target + ".XXXXXX";
  // Replaces the X characters in temp with a unique ending and creates the file. Only the name is
  // needed afterwards, so the descriptor is closed at once.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return kSnapshotWriteError;
  ::close(fd);
  std::uint32_t result = kSnapshotWriteError;
  // The format is passed explicitly, as taken from the requested name; the temporary name ends in
  // random characters.
  if (SaveImageFile(m_still, format, temp, 75, 0, true, nullptr)) {
    // link fails with EEXIST if the target appeared after the lstat above, where a rename would
    // replace it. Removing the temporary name afterwards leaves a saved picture under its target
    // name alone.
    if (::link(temp.c_str(), target.c_str()) == 0) {
      result = kSnapshotSaved;
    } else if (errno == EEXIST) {
      result = kSnapshotFileExists;
    }
  }
  ::unlink(temp.c_str());
  return result;
}

// --- Controlling PC --------------------------------------------------------------------------

std::string CLibrarySync::CachedIndexPath() const {
  return m_cache.IsOpen() ? m_cache.Folder() + kCachedLibraryIndex : std::string();
}

bool CLibrarySync::HandleClientPacket(const CRemotePacket& packet) {
  switch (packet.Type()) {
    case RP_LIBRARY_GUID:
      // A new listing starts here; a flag left from a listing that was cut off would hide that
      // this one brings no index.
      m_indexListed = false;
      m_cache.Open(DecodeText(packet.Data()));
      return true;
    case RP_LIBRARY_INDEX:
      OnLibraryIndex(packet);
      return true;
    case RP_LIBRARY_IMAGE_INFO:
      if (const auto file = ParseFileHeader(packet.Data())) {
        // Called for its effect on the entry, which marks the picture as in use for the purge. The
        // 64-bit file time is split into halves: 0x0000000180000000 gives low 0x80000000 and high
        // 1.
        m_cache.Lookup(file->name, file->size, static_cast<std::uint32_t>(file->fileTime),
                       static_cast<std::uint32_t>(file->fileTime >> 32));
      }
      return true;
    case RP_LIBRARY_END:
      // The order matters: the library must be loaded before its thumbnails are requested, and the
      // purge must follow the last info packet and precede the index write, so that the written
      // index lists only pictures still kept.
      if (!m_indexListed) LoadEmptyRobotLibrary();
      m_indexListed = false;
      m_cache.Purge();
      m_cache.WriteIndex();
      RequestThumbnails();
      return true;
    case RP_THUMBNAIL:
      OnPicture(packet, true);
      return true;
    case RP_IMAGE:
      OnPicture(packet, false);
      return true;
    case RP_OBJECT_SNAPSHOT:
      OnObjectSnapshot(packet);
      return true;
    case RP_SAVE_SNAPSHOT_RESULT:
      OnSaveResult(U32(packet));
      return true;
    case RP_COLOR_SNAPSHOT:
      OnColorSnapshot(&packet);
      return true;
    case RP_COLOR_SNAPSHOT_FAILED:
      OnColorSnapshot(nullptr);
      return true;
    default:
      return false;
  }
}

void CLibrarySync::OnLibraryIndex(const CRemotePacket& packet) {
  // Set even when the index turns out unusable, so that the end of the listing does not take the
  // robot's library for an empty one.
  m_indexListed = true;
  const auto file = ParseFileHeader(packet.Data());
  const std::string path = CachedIndexPath();
  if (!file || path.empty()) {
    LogPrintf("Received a library index without a usable image cache; it is not loaded");
    return;
  }
  if (SaveFileContents(*file, path)) m_host->LoadRemoteLibrary(path);
}

void CLibrarySync::LoadEmptyRobotLibrary() {
  // A robot that has never saved its library has no index file to send: its library is empty,
  // and this PC works on it (not on its own) all the same.
  const std::string path = CachedIndexPath();
  if (path.empty()) return;
  std::remove(path.c_str());  // an earlier listing's index
  m_host->LoadRemoteLibrary(path);
}

void CLibrarySync::RequestThumbnails() {
  CObjectLibrary* library = m_host->Library();
  if (library == nullptr) return;
  const auto [width, height] = m_host->ThumbnailSize();
  for (int i = 0; i < library->Count(); ++i) {
    CObjectLibraryEntry* entry = library->GetEntry(i);
    bool thumbnail = false;
    // A cached picture goes straight into the entry; only a miss costs a request to the robot,
    // such as "64 48 pics/cup.bmp".
    if (m_cache.Fetch(entry->m_imageFile, entry->m_image, thumbnail)) {
      // A copy is passed because the source is the entry's own picture, which SetImage would
      // otherwise receive as a reference to what it is setting.
      if (!thumbnail) entry->SetImage(CDib24Bitmap(entry->m_image), true);  // the full picture's size
      entry->m_bThumbnailOnly = thumbnail;
      m_host->RedrawObjectList();
    } else if (IsCacheableName(entry->m_imageFile) && LoggedInToRobot()) {
      m_client.Send(RP_THUMBNAIL_REQUEST,
                    EncodeText(std::to_string(width) + " " + std::to_string(height) + " " + entry->m_imageFile));
    }
  }
}

// Takes both kinds of answer: checks the picture, stores it in the cache, hands it to the entries
// that name it, and last serves a waiting ImageRequest.
void CLibrarySync::OnPicture(const CRemotePacket& packet, bool thumbnail) {
  CDib24Bitmap image;
  std::string name;
  if (!image.ParseNamed(packet.View(), &name)) {
    LogPrintf("Received a corrupted image from the remote system");
    return;
  }
  if (thumbnail && !FitToThumbnail(image)) return;
  CObjectLibrary* library = m_host->Library();
  // The calibration picture is no library picture, so it skips the cache and the entries and goes
  // only to the waiting request.
  const bool calibration = !thumbnail && name == kCalibrationImageName;
  if (!calibration) {
    m_cache.Store(name, image, thumbnail);
    bool missing = false;
    // Goes through all entries without stopping at a match, since several may share a picture and
    // `missing` needs a look at each one.
    for (int i = 0; library != nullptr && i < library->Count(); ++i) {
      CObjectLibraryEntry* entry = library->GetEntry(i);
      if (entry->m_imageFile == name) {
        if (thumbnail) {
          entry->m_image = image;
        } else {
          entry->SetImage(image, true);  // the robot's image: there is no file of it here
        }
        entry->m_bThumbnailOnly = thumbnail;
        m_host->RedrawObjectList();
      }
      missing = missing || entry->m_image.IsEmpty();
    }
    // While thumbnails stream in, the index is written only once no entry lacks a picture: with
    // three missing, after the third instead of three times. A full picture writes it each time.
    if (!thumbnail || !missing) m_cache.WriteIndex();
  }
  if (!thumbnail && m_pendingImage != nullptr && name == m_pendingImageName) {
    // Cleared before Deliver, so the receiver may ask for another picture from inside the call;
    // RequestImage refuses while one is pending.
    ImageRequest* request = std::exchange(m_pendingImage, nullptr);
    request->Deliver(&image);
  }
}

// Any other size is scaled, smaller ones too: with 64 x 48 asked for, both 640 x 480 and 32 x 24
// end up as 64 x 48.
bool CLibrarySync::FitToThumbnail(CDib24Bitmap& image) const {
  const auto [width, height] = m_host->ThumbnailSize();
  const auto inRange = [](int side) { return side >= 1 && side <= static_cast<int>(kMaxThumbnailSide); };
  if (!inRange(width) || !inRange(height)) {
    LogPrintf("Received a thumbnail while no object list asks for one; it is dropped");
    return false;
  }
  // The list asked for this size: a larger picture is not kept as sent.
  if (image.Width() != width || image.Height() != height) image = StretchFrame(image, width, height);
  return true;
}

bool CLibrarySync::RequestImage(ImageRequest* request, const std::string& name) {
  // The request is held as a plain pointer that this class does not own, so it must stay alive
  // until Deliver is called; CancelImageRequest ends the wait early.
  if (request == nullptr || !LoggedInToRobot() || m_pendingImage != nullptr || !IsCacheableName(name)) return false;
  // Sent before anything is recorded: after a failed send nothing is pending and Deliver is not
  // called.
  if (!m_client.SendPacket(RP_IMAGE_REQUEST, EncodeText(name))) return false;
  m_pendingImage = request;
  m_pendingImageName = name;
  return true;
}

void CLibrarySync::OnRemoteDetections(const CRemotePacket& packet) {
  CObjectLibrary* library = m_host->Library();
  std::vector<DetectionEvent> events;
  if (library == nullptr || !LoggedInToRobot() || !DecodeDetections(packet.Data(), &events)) return;
  for (const DetectionEvent& event : events) {
    if (event.Type() != kDetectObject) continue;
    // Detections count from the other end of the library: with 5 entries, event index 0 means
    // entry 4 and index 4 means entry 0, while 5 gives -1 and is skipped. The 64-bit type keeps an
    // extreme index from the packet from overflowing.
    const std::int64_t index = static_cast<std::int64_t>(library->Count()) - event.Index() - 1;
    if (index < 0 || index >= library->Count()) continue;
    const CObjectLibraryEntry* entry = library->GetEntry(static_cast<int>(index));
    // Its distance is estimated from its full picture's width, which a thumbnail does not keep.
    if (entry == nullptr || entry->m_distance == 0.0f || entry->m_imageWidth > 0) continue;
    // insert reports false for a name already asked for on this link. The name test stands first,
    // so an unacceptable name is not remembered.
    if (!IsCacheableName(entry->m_imageFile) || !m_picturesAsked.insert(entry->m_imageFile).second) continue;
    // Sent without an ImageRequest, so it neither blocks nor disturbs a waiting dialog; OnPicture
    // puts the answer into the entry.
    m_client.SendPacket(RP_IMAGE_REQUEST, EncodeText(entry->m_imageFile));
  }
}

void CLibrarySync::CancelImageRequest() {
  if (ImageRequest* request = std::exchange(m_pendingImage, nullptr)) request->Deliver(nullptr);
}

bool CLibrarySync::RequestObjectSnapshot() {
  if (!LoggedInToRobot() || m_inCapture || m_pendingEntry) return false;
  // Takes the result of the send, so after a failed one an arriving snapshot still counts as not
  // asked for.
  m_snapshotAsked = m_client.SendPacket(RP_OBJECT_SNAPSHOT_REQUEST, {});
  return m_snapshotAsked;
}

bool CLibrarySync::RequestColorSnapshot() {
  // Needs no flag of its own: OnColorSnapshot goes by whether a button is waiting.
  return LoggedInToRobot() && m_client.SendPacket(RP_COLOR_SNAPSHOT_REQUEST, {});
}

// The robot's answer to a colour button: only while a button waits, which stops waiting in
// every case (`packet` null: the robot could not take the snapshot).
void CLibrarySync::OnColorSnapshot(const CRemotePacket* packet) {
  if (m_colorPick == nullptr || m_colorPick->WaitingButton() == nullptr) return;
  CDib24Bitmap image;
  if (packet == nullptr || !image.ParseTagged(packet->View(), nullptr)) {
    m_colorPick->Cancel();
    m_prompts.Notify(packet == nullptr ? kCannotCaptureText : kCorruptedImageText);
    return;
  }
  m_colorPick->OnSnapshotTaken(image);
}

void CLibrarySync::OnObjectSnapshot(const CRemotePacket& packet) {
  // Only the snapshot this PC asked for, and never inside an open Capture Object dialog.
  if (!m_snapshotAsked || m_inCapture || m_pendingEntry) {
    LogPrintf("Received an object snapshot that was not asked for; it is dropped");
    return;
  }
  // Cleared before parsing, so one request admits one answer even if that answer is corrupt.
  m_snapshotAsked = false;
  CDib24Bitmap image;
  if (!image.ParseTagged(packet.View(), nullptr)) {
    m_prompts.Notify(kCorruptedImageText);
    return;
  }
  m_still = std::move(image);
  m_host->ShowStillImage(m_still);
  CObjectLibrary* library = m_host->Library();
  if (library == nullptr) {
    m_host->ClearStillImage();
    return;
  }
  // m_pendingEntry is still null while the entry is being confirmed, so this flag alone keeps a
  // second snapshot from being requested or accepted meanwhile.
  m_inCapture = true;
  m_pendingEntry = library->ConfirmNewEntry(library->NewEntryFromImage(m_still, m_host->PreferredDistanceUnits()));
  m_inCapture = false;
  // A confirmed entry is not in the library yet; it waits in m_pendingEntry until the robot
  // reports its picture saved. No entry means the user declined.
  if (m_pendingEntry) {
    SendSaveSnapshot();
  } else {
    m_host->ClearStillImage();
  }
}

// Needs a pending entry. If the send fails no result will come, so the entry is dropped and the
// still picture taken off the view.
void CLibrarySync::SendSaveSnapshot() {
  if (!m_client.SendPacket(RP_SAVE_SNAPSHOT, EncodeText(m_pendingEntry->m_imageFile))) {
    m_pendingEntry.reset();
    m_host->ClearStillImage();
  }
}

void CLibrarySync::OnSaveResult(std::uint32_t result) {
  if (!m_pendingEntry) {
    LogPrintf("Received a snapshot save result while no object waits for one; it is dropped");
    return;
  }
  CObjectLibrary* library = m_host->Library();
  // The entry is added before the index is written, so the index contains it, and the robot has
  // the picture file on disk before it receives an index naming it.
  if (result == kSnapshotSaved) {
    if (library != nullptr) library->AddEntry(std::move(m_pendingEntry));
    // Still needed when there is no library, as the entry was then not moved out.
    m_pendingEntry.reset();
    m_host->SnapshotObjectAdded();
    SendLibraryIndex(RP_LIBRARY_INDEX_ADD);
    m_host->ClearStillImage();
    return;
  }
  const std::string text = SaveSnapshotResultText(result);
  // Success was handled above, so an empty text here means a result beyond the known ones.
  if (text.empty()) return;
  m_prompts.Notify(text);
  if (library == nullptr) return;
  m_inCapture = true;
  // The same entry is confirmed again, so the user can change the refused name, and the save is
  // then sent once more.
  m_pendingEntry = library->ConfirmNewEntry(std::move(m_pendingEntry));
  m_inCapture = false;
  if (m_pendingEntry) {
    SendSaveSnapshot();
  } else {
    m_host->ClearStillImage();
  }
}

bool CLibrarySync::SendLibraryIndex(std::uint32_t packetType) {
  const CObjectLibrary* library = m_host->Library();
  const std::string path = CachedIndexPath();
  // The index is written last of these tests, so the cached copy is not rewritten when the robot
  // could not be told of the change.
  if (library == nullptr || path.empty() || !LoggedInToRobot() || !library->WriteIndex(path)) return false;
  return m_client.SendFile(packetType, path, path);
}

void CLibrarySync::OnClientClosed() {
  CancelImageRequest();
  // Lets the next link ask again for pictures whose answers were lost with this one.
  m_picturesAsked.clear();
  // A colour button waiting for the robot would otherwise take the next local snapshot.
  if (m_colorPick != nullptr) m_colorPick->Cancel();
  m_snapshotAsked = false;
  if (m_pendingEntry) {
    m_pendingEntry.reset();
    m_host->ClearStillImage();
  }
}

}  // namespace orvo::remote
