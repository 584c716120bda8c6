/*
 * Keeps the pictures of one library on disk, in a folder named by its identity, with a text index
 * that ties each name to a size, a time and a file number. Open clears the in-use marks, Lookup
 * sets them and returns false for a picture that is new or changed, and Store then saves that
 * picture under a number. Purge deletes whatever has not been looked up since Open, so it belongs
 * after the lookups. Changes to the index stay in memory until WriteIndex, which Close calls when
 * m_bDirty is set.
 */
#include "remote/image_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "app/app_log.h"
#include "app/images/image_file.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

namespace orvo::remote {

namespace {

// An index larger than this is not read (a cache of that many pictures is not ours).
constexpr std::size_t kMaxIndexBytes = std::size_t{64} << 20;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The text before the next blank as an unsigned number; false when it is not one.
bool PopField(std::string_view& line, std::uint32_t& value) {
  // A field must have a blank behind it, and that blank is removed with it. After five calls on
  // "12 7 9 3 0 my cat" the rest is "my cat", so names may contain blanks.
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view field = line.substr(0, blank);
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  line.remove_prefix(blank + 1);
  return error == std::errc() && end == field.data() + field.size() && !field.empty();
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
    struct stat info {};
    // An existing path is good enough only if it is a folder itself; lstat does not follow links,
    // so a symbolic link to a folder is refused.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  return false;
}

}  // namespace

bool IsLibraryGuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dashes at these places split the text into groups of 8, 4, 4, 4 and 12 digits. The text
    // becomes part of a path, and this test leaves no room for a slash or a dot. Upper-case digits
    // are refused.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !IsLowerHex(text[i])) return false;
  }
  return true;
}

bool IsCacheableName(const std::string& name) {
  if (name.empty() || name.size() >= kMaxPictureName) return false;
  for (const char c : name) {
    // As a signed char, bytes from 0x80 up would compare below 0x20 and non-ASCII names would be
    // refused. Control characters have to stay out because a line feed would split the name's line
    // in the index.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

CImageCache::~CImageCache() { Close(); }

std::string CImageCache::Folder() const {
  // Without a library PicturePath would give a bare file name in the working directory, so the
  // methods that use it work only on entries of an open library.
  if (m_guid.empty()) return {};
  return m_programFolder + kImageCacheFolder + "/" + m_guid + "/";
}

std::string CImageCache::PicturePath(std::uint32_t number) const {
  return Folder() + std::to_string(number) + ".bmp";
}

bool CImageCache::Open(const std::string& guid) {
  if (!IsLibraryGuid(guid)) {
    app::LogPrintf("Received an invalid robot library identity; no image cache is used");
    Close();
    return false;
  }
  if (guid != m_guid) {
    Close();
    // mkdir makes one level at a time, so the common folder comes first. If either fails, the
    // previous library is already closed and none is open.
    if (!MakeFolder(m_programFolder + kImageCacheFolder) ||
        !MakeFolder(m_programFolder + kImageCacheFolder + "/" + guid)) {
      app::LogPrintf("Unable to create the image cache folder for %s", guid.c_str());
      return false;
    }
    // Set before ReadIndex, which finds the index through Folder() and thus through m_guid.
    m_guid = guid;
    ReadIndex();
  }
  // Opening the same library again keeps its entries and just starts a new round of marks.
  for (auto& [name, entry] : m_entries) entry.inUse = false;
  return true;
}

void CImageCache::ReadIndex() {
  const platform::FileContents file = platform::ReadWholeFile(Folder() + kImageCacheIndex, kMaxIndexBytes);
  // A missing, unreadable or oversized index means an empty cache, with numbering starting again
  // at 1.
  if (file.status != platform::FileContents::Status::Ok) return;
  std::string_view text = file.text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its line feed; then the whole rest is taken and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    CImageCacheEntry entry;
    std::uint32_t thumbnail = 0;
    if (!PopField(line, entry.size) || !PopField(line, entry.timeHigh) || !PopField(line, entry.timeLow) ||
        !PopField(line, entry.fileNumber) || !PopField(line, thumbnail)) {
      // A damaged line is left out, and the flag makes Close write the index without it.
      m_bDirty = true;
      continue;
    }
    entry.name = std::string(line);
    entry.thumbnail = thumbnail != 0;
    if (!IsCacheableName(entry.name) || m_entries.count(entry.name) != 0 || entry.fileNumber > 0x7fffffffu) {
      m_bDirty = true;  // the first of a name wins; the index is written anew
      continue;
    }
    // New pictures are numbered from the highest number found, so they do not take the file of an
    // entry read here.
    if (entry.fileNumber > m_highest) m_highest = entry.fileNumber;
    m_entries.emplace(entry.name, std::move(entry));
  }
}

void CImageCache::Close() {
  // Has to come first: WriteIndex needs both the entries and m_guid, which are cleared next.
  if (m_bDirty && IsOpen()) WriteIndex();
  m_entries.clear();
  m_guid.clear();
  m_highest = 0;
  m_bDirty = false;
}

void CImageCache::DeletePicture(const CImageCacheEntry& entry) const {
  if (entry.fileNumber != 0) ::unlink(PicturePath(entry.fileNumber).c_str());
}

bool CImageCache::Lookup(const std::string& name, std::uint32_t size, std::uint32_t timeLow,
                         std::uint32_t timeHigh) {
  if (!IsOpen()) return false;
  if (!IsCacheableName(name)) {
    app::LogPrintf("Refused a picture name from the remote system: too long, or with a control character");
    return false;
  }
  auto found = m_entries.find(name);
  if (found != m_entries.end()) {
    CImageCacheEntry& entry = found->second;
    if (entry.size == size && entry.timeLow == timeLow && entry.timeHigh == timeHigh) {
      entry.inUse = true;
      return true;
    }
    // Changed on the remote side: the old file goes, and the new entry starts without a number. If
    // "a" had file 4 and size 100, a lookup with size 120 deletes 4.bmp and the next Store takes a
    // fresh number.
    DeletePicture(entry);
    m_entries.erase(found);
  }
  CImageCacheEntry entry;
  entry.name = name;
  entry.size = size;
  entry.timeLow = timeLow;
  entry.timeHigh = timeHigh;
  entry.inUse = true;
  // The outdated entry had to be erased first, since emplace leaves an existing one as it is.
  m_entries.emplace(name, std::move(entry));
  m_bDirty = true;
  return false;
}

void CImageCache::Purge() {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->second.inUse) {
      ++it;
      continue;
    }
    DeletePicture(it->second);
    it = m_entries.erase(it);
    m_bDirty = true;
  }
}

bool CImageCache::Store(const std::string& name, const app::CDib24Bitmap& image, bool thumbnail) {
  auto found = m_entries.find(name);
  // Lookup creates the entries, so a picture that was not looked up, or whose name was refused
  // there, is not stored.
  if (!IsOpen() || found == m_entries.end()) return false;
  CImageCacheEntry& entry = found->second;
  entry.thumbnail = thumbnail;
  // An entry that has a number keeps it, so storing again goes to the same path. The limit matches
  // the one in ReadIndex, which would drop an entry with a higher number.
  if (entry.fileNumber == 0) {
    if (m_highest >= 0x7fffffffu) return false;
    entry.fileNumber = ++m_highest;
  }
  m_bDirty = true;
  return app::SaveImageFile(image, app::kImageBmp, PicturePath(entry.fileNumber), 0, 0, true, nullptr);
}

bool CImageCache::Fetch(const std::string& name, app::CDib24Bitmap& image, bool& thumbnail) const {
  const auto found = m_entries.find(name);
  // Number 0 marks an entry whose picture has not been stored yet.
  if (!IsOpen() || found == m_entries.end() || found->second.fileNumber == 0) return false;
  thumbnail = found->second.thumbnail;
  return app::LoadImageFile(&image, PicturePath(found->second.fileNumber), true, nullptr);
}

bool CImageCache::WriteIndex() {
  if (!IsOpen()) return false;
  std::string text;
  for (const auto& [name, entry] : m_entries) {
    // The order must match the PopField calls in ReadIndex, the high part of the time before the
    // low, with the name last because it may contain blanks.
    text += platform::FormatC(name.size() + 80, "%d %u %u %u %d %s\n", static_cast<int>(entry.size), entry.timeHigh,
                              entry.timeLow, entry.fileNumber, entry.thumbnail ? 1 : 0, name.c_str());
  }
  // On failure m_bDirty stays set, so a later call can try again.
  if (!platform::WriteFileAtomically(Folder() + kImageCacheIndex, text)) return false;
  m_bDirty = false;
  return true;
}

}  // namespace orvo::remote
