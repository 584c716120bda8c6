#pragma once
// The camera device map: capture devices are known by display names that need not be unique,
// so each device the user has seen under a made-up unique name ("Camera #2") is remembered
// with that name. Kept in the settings file, section "Camera Device Map":
//   Count=n
//   Device0=<device name>   Name0=<unique name>   ...   Device<n-1>=...   Name<n-1>=...
// GUI thread only.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_document.h"

namespace orvo::app {

inline constexpr const char* kCameraDeviceMapSection = "Camera Device Map";

class CameraDeviceMap {
 public:
  // Empties the map, remembers the file and reads its section: each numbered pair below
  // "Count" whose two names are both non-empty is entered (1024-byte reads, as every setting).
  void Load(const std::string& settingsFile);
  // Writes every pair, numbered from 0 in device-name order, then "Count" = the number written,
  // into the remembered file (one rewrite, a new file with mode 0600). Pairs of higher numbers
  // left from a larger map stay in the file unread. False when no file is known, a name cannot
  // stand on one line (that pair is left out) or the file cannot be written.
  bool Save() const;
  // The same into a document.
  bool SaveInto(platform::IniDocument& file) const;

  // Enters the pair in both directions (replacing what either name mapped to).
  void Add(const std::string& deviceName, const std::string& uniqueName);
  std::optional<std::string> UniqueNameOf(std::string_view deviceName) const;
  std::optional<std::string> DeviceOf(std::string_view uniqueName) const;
  std::size_t Size() const { return m_uniqueByDevice.size(); }

  const std::string& File() const { return m_file; }
  void SetFile(std::string settingsFile) { m_file = std::move(settingsFile); }

 private:
  std::map<std::string, std::string, std::less<>> m_uniqueByDevice;
  std::map<std::string, std::string, std::less<>> m_deviceByUnique;
  std::string m_file;
};

}  // namespace orvo::app
