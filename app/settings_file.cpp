#include "app/settings_file.h"

#include <sys/stat.h>

#include "platform/ini_profile.h"
#include "platform/program_folder.h"

namespace orvo::app {
namespace {

std::string InFolder(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(platform::NativePath(path).c_str(), &info) == 0;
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
                         CameraDeviceMap& cameraDeviceMap) {
  CSetting::SetIniFile(path, kSettingsSection);
  cameraDeviceMap.SetFile(path);

  bool allSet = true;
  const bool written = platform::UpdateProfile(
      platform::NativePath(path),
      [&](platform::IniDocument& file) {
        platform::IniDocument fresh;  // nothing of the old file is kept
        for (const CSettingsRegistry* registry : registries) {
          if (!registry->SaveInto(fresh, kSettingsSection)) allSet = false;
        }
        if (!cameraDeviceMap.SaveInto(fresh)) allSet = false;
        file = std::move(fresh);
      },
      platform::NewFileMode::OwnerOnly);
  return written && allSet;
}

}  // namespace orvo::app
