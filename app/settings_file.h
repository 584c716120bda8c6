#pragma once
// The settings file "orvo.ini" in the program's folder: section "orvo" holds every user setting
// (both registries), section "Camera Device Map" the cameras known by name. A settings file of
// the older name "kelvVision.ini" (section "kelvVision") is read once, when no new file exists,
// and its settings are then written to the new file; the older file is left in place.
//
// Start-up, in order: ChooseSettingsFile; bind every setting to the chosen file and section
// (CSetting::SetIniFile); register and load the settings and the camera device map from it;
// when it was the older file (or an object library index moved out of it), RewriteSettingsFile.

#include <initializer_list>
#include <string>
#include <vector>

#include "app/camera_device_map.h"
#include "app/settings_registry.h"

namespace orvo::app {

inline constexpr const char* kSettingsFileName = "orvo.ini";
inline constexpr const char* kSettingsSection = "orvo";
inline constexpr const char* kOlderSettingsFileName = "kelvVision.ini";
inline constexpr const char* kOlderSettingsSection = "kelvVision";

struct SettingsFileChoice {
  std::string path;     // the file to read this start's settings from
  std::string section;  // and its section
  bool migrating = false;  // the older file: the settings move to the new one once read
};

// The folder + "orvo.ini" with section "orvo"; but when that file does not exist and the
// folder holds "kelvVision.ini", that file with section "kelvVision", migrating.
SettingsFileChoice ChooseSettingsFile(const std::string& programFolder);

// The new settings file of a folder.
std::string SettingsFilePath(const std::string& programFolder);

// What a rewrite keeps of the file the settings were read from: the keys of its settings
// section that no registry holds (a page not built yet, or a newer version's) and its other
// sections, except the camera device map (written from the map) and the sections named to be
// dropped (an object library index that has moved to its own file).
struct SettingsCarryOver {
  std::string path;     // the file read; empty: nothing is carried over
  std::string section;  // its settings section
  std::vector<std::string> droppedSections;
};

// Replaces the file at `path` with one that holds the given registries' settings (in the given
// order) in section "orvo", the keys and sections carried over from `source`, and the camera
// device map, written to a temporary file and renamed over it (mode 0600 when new), so that a
// failure leaves the old file whole. Binds every setting to `path` and "orvo" and the map to
// `path`, as later saves need. False when a value was refused (the rest is written) or the
// file could not be written.
bool RewriteSettingsFile(const std::string& path,
                         std::initializer_list<const CSettingsRegistry*> registries,
                         CameraDeviceMap& cameraDeviceMap, const SettingsCarryOver& source);

}  // namespace orvo::app
