/*
 * Keeps a two-way lookup between capture device names and unique names, and carries it to and from
 * one section of a settings file. Load gathers the usable pair numbers first, then reads both
 * names of each pair and enters them through Add. Saving goes the other way: Save has the profile
 * rewritten and, within that update, SaveInto renumbers the pairs from the device-keyed map. The
 * file path remembered by Load is the one Save writes to.
 */
#include "app/camera_device_map.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "app/setting_types.h"
#include "platform/ini_profile.h"
#include "platform/program_folder.h"

namespace orvo::app {
namespace {

std::string NumberedKey(const char* stem, int number) {
  std::string key(stem);
  key += std::to_string(number);
  return key;
}

// The numbers n of the section's "Device<n>" keys below `count`, ascending and each once. Only
// keys spelt as NumberedKey spells them count ("Device07" is not pair 7), so the pairs are the
// ones a walk of 0 .. count-1 would find, but a damaged "Count" of two billion costs nothing.
std::vector<int> PairNumbers(const platform::IniDocument& file, int count) {
  constexpr std::string_view kStem = "Device";
  std::vector<int> numbers;
  for (const std::string& key : file.KeyNames(kCameraDeviceMapSection)) {
    if (key.size() <= kStem.size() ||
        !platform::SameProfileName(std::string_view(key).substr(0, kStem.size()), kStem)) {
      continue;
    }
    const std::string_view digits = std::string_view(key).substr(kStem.size());
    int number = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Parsing alone is too lenient: "3x" stops early, and "-0" parses as 0 and passes the range
    // test. Turning the number back into text and comparing rejects "-0". A number too large for
    // int is reported through error.
    if (error != std::errc() || stop != digits.data() + digits.size() || number < 0 ||
        number >= count || std::to_string(number) != digits) {
      continue;
    }
    numbers.push_back(number);
  }
  // The sort is numeric, so pair 2 comes before pair 10. The order matters because Load enters
  // pairs in turn, and a later pair with the same device name replaces the earlier one.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace

void CameraDeviceMap::Load(const std::string& settingsFile) {
  m_uniqueByDevice.clear();
  m_deviceByUnique.clear();
  m_file = settingsFile;
  const platform::IniDocument file =
      platform::ReadProfileDocument(platform::NativePath(settingsFile));
  // A missing "Count" reads as 0, which leaves no number in range and the map empty.
  const int count = platform::ProfileInt(file, kCameraDeviceMapSection, "Count", 0);
  for (const int i : PairNumbers(file, count)) {
    const std::string device = platform::ProfileString(
        file, kCameraDeviceMapSection, NumberedKey("Device", i), "", kSettingTextCapacity);
    const std::string unique = platform::ProfileString(
        file, kCameraDeviceMapSection, NumberedKey("Name", i), "", kSettingTextCapacity);
    if (!device.empty() && !unique.empty()) Add(device, unique);
  }
}

bool CameraDeviceMap::SaveInto(platform::IniDocument& file) const {
  bool allSet = true;
  int written = 0;
  for (const auto& [device, unique] : m_uniqueByDevice) {
    // Both names are checked on a copy first, so a refused pair leaves no half behind.
    platform::IniDocument trial = file;
    // The number advances only after both names are accepted, so a refused pair leaves no gap:
    // with the second of three refused, the others become 0 and 1 and "Count" is 2.
    if (!trial.Set(kCameraDeviceMapSection, NumberedKey("Device", written), device) ||
        !trial.Set(kCameraDeviceMapSection, NumberedKey("Name", written), unique)) {
      allSet = false;
      continue;
    }
    file = std::move(trial);
    ++written;
  }
  // Set stands before allSet so that "Count" is written even when a pair was refused.
  return file.Set(kCameraDeviceMapSection, "Count", std::to_string(written)) && allSet;
}

bool CameraDeviceMap::Save() const {
  if (m_file.empty()) return false;
  bool allSet = true;
  const bool stored = platform::UpdateProfile(
      platform::NativePath(m_file),
      [&](platform::IniDocument& file) { allSet = SaveInto(file); },
      platform::NewFileMode::OwnerOnly);
  // False can therefore also mean that the file was rewritten with the remaining pairs.
  return stored && allSet;
}

void CameraDeviceMap::Add(const std::string& deviceName, const std::string& uniqueName) {
  m_uniqueByDevice[deviceName] = uniqueName;
  m_deviceByUnique[uniqueName] = deviceName;
}

std::optional<std::string> CameraDeviceMap::UniqueNameOf(std::string_view deviceName) const {
  const auto found = m_uniqueByDevice.find(deviceName);
  if (found == m_uniqueByDevice.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> CameraDeviceMap::DeviceOf(std::string_view uniqueName) const {
  const auto found = m_deviceByUnique.find(uniqueName);
  if (found == m_deviceByUnique.end()) return std::nullopt;
  return found->second;
}

}  // namespace orvo::app
