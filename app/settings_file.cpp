/*
 * Chooses the settings file to read and rebuilds the new one. A rewrite gathers everything in a
 * fresh document before it touches the file: the registries first, then the camera map, then what
 * is carried over. That order matters, because a key already present in the fresh document is how
 * CarryOver knows that a setting has been written.
 */
#include "app/settings_file.h"

#include <sys/stat.h>

#include "platform/ini_profile.h"
#include "platform/program_folder.h"

namespace orvo::app {
namespace {

std::string InFolder(const std::string& folder, const char* name) {
  // An empty folder gives the bare name, a path relative to the working directory. "cfg" and
  // "cfg/" both give "cfg/orvo.ini".
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// Any stat failure counts as absent, not just a missing file.
bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(platform::NativePath(path).c_str(), &info) == 0;
}

bool IsNamed(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view other : names) {
    if (platform::SameProfileName(name, other)) return true;
  }
  return false;
}

// Adds to `fresh` what the source file held that the registries and the map did not write.
void CarryOver(const platform::IniDocument& read, const SettingsCarryOver& source,
               platform::IniDocument& fresh) {
  for (const std::string& key : read.KeyNames(source.section)) {
    if (fresh.Get(kSettingsSection, key)) continue;  // a registered setting, written anew
    if (const auto value = read.Get(source.section, key)) fresh.Set(kSettingsSection, key, *value);
  }
  for (const std::string& section : read.SectionNames()) {
    // The source's section was handled above. "orvo" is skipped as well, so that such a section in
    // an older file cannot overwrite the settings just written.
    if (IsNamed(section, {source.section, kSettingsSection, kCameraDeviceMapSection})) continue;
    bool dropped = false;
    for (const std::string& name : source.droppedSections) dropped = dropped || platform::SameProfileName(section, name);
    if (dropped) continue;
    for (const std::string& key : read.KeyNames(section)) {
      if (const auto value = read.Get(section, key)) fresh.Set(section, key, *value);
    }
  }
}

}  // namespace

std::string SettingsFilePath(const std::string& programFolder) {
  return InFolder(programFolder, kSettingsFileName);
}

SettingsFileChoice ChooseSettingsFile(const std::string& programFolder) {
  const std::string current = SettingsFilePath(programFolder);
  const std::string older = InFolder(programFolder, kOlderSettingsFileName);
  if (!FileExists(current) && FileExists(older)) {
    return SettingsFileChoice{older, kOlderSettingsSection, true};
  }
  return SettingsFileChoice{current, kSettingsSection, false};
}

bool RewriteSettingsFile(const std::string& path,
                         std::initializer_list<const CSettingsRegistry*> registries,
                         CameraDeviceMap& cameraDeviceMap, const SettingsCarryOver& source) {
  // Both bindings change before the write and stay changed if it fails.
  CSetting::SetIniFile(path, kSettingsSection);
  cameraDeviceMap.SetFile(path);

  bool allSet = true;
  platform::IniDocument fresh;
  for (const CSettingsRegistry* registry : registries) {
    if (!registry->SaveInto(fresh, kSettingsSection)) allSet = false;
  }
  if (!cameraDeviceMap.SaveInto(fresh)) allSet = false;
  // Read before the update below, as source.path may be the very file that is replaced.
  if (!source.path.empty()) CarryOver(platform::ReadProfileDocument(platform::NativePath(source.path)), source, fresh);

  // The document is replaced, not merged: whatever `fresh` lacks disappears from the file.
  const bool written = platform::UpdateProfile(
      platform::NativePath(path), [&](platform::IniDocument& file) { file = fresh; },
      platform::NewFileMode::OwnerOnly);
  return written && allSet;
}

}  // namespace orvo::app
