#pragma once
// CImageCache: a controlling PC's cache of a robot's object pictures, one folder per robot
// under "imgcache/" in the program folder, named by the robot's library identity (a GUID).
// The folder holds
//   "index"        one line per picture: "%d %u %u %u %d %s\n" with the file size, last-write
//                  time high and low, file number, thumbnail flag and the picture's name (the
//                  robot's image path);
//   "<n>.bmp"      the pictures, written through the image file layer;
//   "library.ini"  the copy of the robot's object library index.
//
// The identity names a folder in which files are created and deleted, so only the GUID form
// (8-4-4-4-12 lowercase hex digits) opens a cache; and a picture name with a control character
// (a line break would forge lines of the index) or of kMaxPictureName characters or more (no
// object library saves one) never gets an entry. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "app/images/dib24_bitmap.h"

namespace orvo::remote {

inline constexpr const char* kImageCacheFolder = "imgcache";
inline constexpr const char* kImageCacheIndex = "index";
inline constexpr const char* kCachedLibraryIndex = "library.ini";
// A picture name is an image path of the robot's object library, which is always shorter.
inline constexpr std::size_t kMaxPictureName = 260;

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lowercase hex.
bool IsLibraryGuid(const std::string& text);
// A picture name the cache accepts: not empty, shorter than kMaxPictureName, no control
// character.
bool IsCacheableName(const std::string& name);

struct CImageCacheEntry {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t timeLow = 0;
  std::uint32_t timeHigh = 0;
  std::uint32_t fileNumber = 0;  // 0: no picture stored
  bool thumbnail = false;        // the stored picture is only a thumbnail
  bool inUse = false;
};

class CImageCache {
 public:
  // `programFolder` with its trailing slash.
  explicit CImageCache(std::string programFolder) : m_programFolder(std::move(programFolder)) {}
  virtual ~CImageCache();
  CImageCache(const CImageCache&) = delete;
  CImageCache& operator=(const CImageCache&) = delete;

  // Opens the robot's folder (closing another robot's first) and clears every in-use flag. An
  // identity that is not a GUID is logged and leaves no cache open. False when none is open.
  bool Open(const std::string& guid);
  void Close();
  // True when the stored picture of `name` is current; otherwise a changed picture's file is
  // deleted and a fresh entry without picture is kept (both in use).
  bool Lookup(const std::string& name, std::uint32_t size, std::uint32_t timeLow, std::uint32_t timeHigh);
  // Drops every entry not in use with its picture file.
  void Purge();
  bool Store(const std::string& name, const app::CDib24Bitmap& image, bool thumbnail);
  bool Fetch(const std::string& name, app::CDib24Bitmap& image, bool& thumbnail) const;
  bool WriteIndex();

  bool IsOpen() const { return !m_guid.empty(); }
  const std::string& Guid() const { return m_guid; }
  // The open robot's folder with its trailing slash (empty when closed).
  std::string Folder() const;
  std::string PicturePath(std::uint32_t number) const;
  const std::map<std::string, CImageCacheEntry>& Entries() const { return m_entries; }
  bool Dirty() const { return m_bDirty; }

 private:
  void ReadIndex();
  void DeletePicture(const CImageCacheEntry& entry) const;

  const std::string m_programFolder;
  std::map<std::string, CImageCacheEntry> m_entries;
  std::string m_guid;
  std::uint32_t m_highest = 0;
  bool m_bDirty = false;
};

}  // namespace orvo::remote
