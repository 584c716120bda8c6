/*
 * Keeps an ordered list of settings, each tied to a program variable, and moves values between the
 * variables, the settings file and a remote connection. Every Register call ends in Add, which
 * fills the list and two lookup tables: by variable address for local calls, by key for received
 * packets. Load, Save and Send handle one setting when given its variable and the whole list when
 * given null. The variables are held by address, so they must outlive their use here.
 */
#include "app/settings_registry.h"

#include <algorithm>

#include "app/app_log.h"
#include "app/remote_packet_types.h"
#include "app/setting_types.h"
#include "platform/ini_profile.h"
#include "platform/little_endian.h"
#include "platform/program_folder.h"

namespace orvo::app {
// The packet form that Receive takes apart: key, a zero byte, value. A key "ab" with a 4-byte
// value gives 2 + 1 + 4 = 7 bytes. The key must not contain a zero byte, as the first one ends it.
std::vector<std::uint8_t> SettingPayload(const CSetting& setting) {
  const std::vector<std::uint8_t> value = setting.GetData();
  std::vector<std::uint8_t> payload;
  payload.reserve(setting.Key().size() + 1 + value.size());
  payload.insert(payload.end(), setting.Key().begin(), setting.Key().end());
  payload.push_back(0);
  payload.insert(payload.end(), value.begin(), value.end());
  return payload;
}

// Like the other Register calls, false when Add refuses; the new setting is then discarded and the
// tables stay as they were.
bool CSettingsRegistry::RegisterInt(int* variable, std::string key, int defaultValue) {
  return Add(std::make_unique<CIntSetting>(variable, std::move(key), defaultValue));
}

bool CSettingsRegistry::RegisterUInt(unsigned int* variable, std::string key,
                                     unsigned int defaultValue) {
  return Add(std::make_unique<CUIntSetting>(variable, std::move(key), defaultValue));
}

bool CSettingsRegistry::RegisterDouble(double* variable, std::string key, double defaultValue) {
  return Add(std::make_unique<CDoubleSetting>(variable, std::move(key), defaultValue));
}

bool CSettingsRegistry::RegisterString(std::string* variable, std::string key,
                                       std::string defaultValue) {
  return Add(std::make_unique<CStringSetting>(variable, std::move(key), std::move(defaultValue)));
}

bool CSettingsRegistry::Add(std::unique_ptr<CSetting> setting) {
  if (setting->Variable() == nullptr || m_byVariable.contains(setting->Variable())) return false;
  // Compared by the settings file's own rule for names, since two keys that it takes for the same
  // would share one entry there.
  for (const auto& known : m_settings) {
    if (platform::SameProfileName(known->Key(), setting->Key())) return false;
  }
  // Taken before the move empties `setting`. The pointer stays valid while the list grows, because
  // the setting itself is not moved, just its owner.
  CSetting* entry = setting.get();
  m_settings.push_back(std::move(setting));
  m_byVariable.emplace(entry->Variable(), entry);
  m_byKey.emplace(entry->Key(), entry);
  return true;
}

// Const, yet hands out a setting that can be changed: Load needs that, while Find narrows the
// result to const for other callers.
CSetting* CSettingsRegistry::FindMutable(const void* variable) const {
  const auto found = m_byVariable.find(variable);
  return found == m_byVariable.end() ? nullptr : found->second;
}

const CSetting* CSettingsRegistry::Find(const void* variable) const {
  return FindMutable(variable);
}

const CSetting* CSettingsRegistry::FindKey(std::string_view key) const {
  const auto found = m_byKey.find(key);
  return found == m_byKey.end() ? nullptr : found->second;
}

bool CSettingsRegistry::Load(const void* variable) {
  if (variable != nullptr) {
    CSetting* setting = FindMutable(variable);
    if (setting == nullptr) return false;
    setting->Load();
    return true;
  }
  // For the whole list the file is read once and each setting picks its value from that document.
  // The result is true whatever the file holds; false means an unregistered variable.
  const SettingsFileBinding binding = CSetting::IniFile();
  const platform::IniDocument file =
      platform::ReadProfileDocument(platform::NativePath(binding.path));
  for (const auto& setting : m_settings) setting->LoadFrom(file, binding.section);
  return true;
}

bool CSettingsRegistry::Save(const void* variable) {
  if (variable != nullptr) {
    const CSetting* setting = Find(variable);
    return setting != nullptr && setting->Save();
  }
  const SettingsFileBinding binding = CSetting::IniFile();
  bool allSet = true;
  // All values go in with one update of the file. SaveInto sets just the registered keys, so the
  // document's other entries stay. Both flags count: the file may be written although a value was
  // refused.
  const bool written = platform::UpdateProfile(
      platform::NativePath(binding.path),
      [&](platform::IniDocument& file) { allSet = SaveInto(file, binding.section); },
      platform::NewFileMode::OwnerOnly);
  return written && allSet;
}

bool CSettingsRegistry::SaveInto(platform::IniDocument& file, std::string_view section) const {
  bool allSet = true;
  for (const auto& setting : m_settings) {
    // A refused value does not stop the loop, so false does not mean that nothing was set.
    if (!file.Set(section, setting->Key(), setting->ValueText())) allSet = false;
  }
  return allSet;
}

bool CSettingsRegistry::Send(PacketSink& connection, const void* variable) const {
  if (variable != nullptr) {
    const CSetting* setting = Find(variable);
    return setting != nullptr && connection.SendPacket(RP_SETTING, SettingPayload(*setting));
  }
  bool allSent = true;
  // The rest is still sent after a failure: if the second of three packets fails, the first and
  // third go out and the result is false.
  for (const auto& setting : m_settings) {
    if (!connection.SendPacket(RP_SETTING, SettingPayload(*setting))) allSent = false;
  }
  return allSent;
}

bool CSettingsRegistry::Receive(const PacketView& packet, ReceivedValues values) {
  if (packet.type != RP_SETTING) return false;
  // Later zero bytes belong to the value: "ab", 0, 10, 0, 0, 0 splits into the key "ab" and the
  // four bytes 10, 0, 0, 0.
  const auto nul = std::find(packet.data.begin(), packet.data.end(), std::uint8_t{0});
  if (nul == packet.data.end()) return false;  // no key end, so no value either
  const std::string_view key(reinterpret_cast<const char*>(packet.data.data()),
                             static_cast<std::size_t>(nul - packet.data.begin()));
  const std::span<const std::uint8_t> value(nul + 1, packet.data.end());
  if (value.empty()) return false;
  const auto found = m_byKey.find(key);
  if (found == m_byKey.end()) return false;
  const auto range = m_receivedRanges.find(found->second);
  // Ranges exist for int settings alone (see LimitReceived), and their values are read as four
  // little-endian bytes: 10, 0, 0, 0 is 10.
  if (values == ReceivedValues::WithinRanges && range != m_receivedRanges.end() && value.size() == 4) {
    const int received = static_cast<int>(platform::LoadLe32(value.data()));
    const IntRange& limit = range->second;
    // The limits are inclusive, and the variable's present value passes even outside them, so
    // repeating it is no error. With limits 0 to 10 and the variable at 12, a received 12 passes,
    // 11 is refused and 5 passes.
    if (received != *limit.variable && (received < limit.low || received > limit.high)) {
      LogPrintf("Refused the setting %s=%d from the remote system: outside %d to %d",
                found->second->Key().c_str(), received, limit.low, limit.high);
      return false;
    }
  }
  return found->second->SetData(value);
}

bool CSettingsRegistry::LimitReceived(const int* variable, int low, int high) {
  const CSetting* setting = Find(variable);
  // An unregistered variable gives a null setting, and dynamic_cast keeps it null, so this one
  // test covers both that and a setting of another type.
  if (dynamic_cast<const CIntSetting*>(setting) == nullptr) return false;
  // A second call for the same variable replaces its range. The variable's address is kept too, as
  // Receive compares with its current value.
  m_receivedRanges.insert_or_assign(setting, IntRange{variable, low, high});
  return true;
}

}  // namespace orvo::app
