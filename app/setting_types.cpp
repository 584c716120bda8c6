/*
 * Converts each kind of setting between its variable, its text in the settings file and its value
 * bytes. The two routes meet only in the variable: LoadFrom and ValueText serve the file, GetData
 * and SetData serve remote control. Each SetData checks the form of the bytes before it touches
 * the variable, so a refused value leaves the old one standing. No numeric range is checked here.
 */
#include "app/setting_types.h"

#include <algorithm>

#include "platform/ini_profile.h"
#include "platform/little_endian.h"
#include "platform/number_text.h"

namespace orvo::app {
namespace {

std::vector<std::uint8_t> Le32Bytes(std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  platform::AppendLe32(bytes, value);
  return bytes;
}

}  // namespace

// ---- CIntSetting ----

CIntSetting::CIntSetting(int* variable, std::string key, int defaultValue)
    : CSetting(variable, std::move(key)), m_variable(variable), m_default(defaultValue) {}

std::vector<std::uint8_t> CIntSetting::GetData() const {
  return Le32Bytes(static_cast<std::uint32_t>(*m_variable));
}

bool CIntSetting::SetData(std::span<const std::uint8_t> bytes) {
  // LoadLe32 gets a bare pointer and no length, so the size must be tested first.
  if (bytes.size() != 4) return false;
  *m_variable = static_cast<int>(platform::LoadLe32(bytes.data()));
  return true;
}

void CIntSetting::LoadFrom(const platform::IniDocument& file, std::string_view section) {
  *m_variable = platform::ProfileInt(file, section, Key(), m_default);
}

std::string CIntSetting::ValueText() const { return std::to_string(*m_variable); }

// ---- CUIntSetting: the int's file text and bytes over the same 32 bits ----

CUIntSetting::CUIntSetting(unsigned int* variable, std::string key, unsigned int defaultValue)
    : CSetting(variable, std::move(key)), m_variable(variable), m_default(defaultValue) {}

std::vector<std::uint8_t> CUIntSetting::GetData() const { return Le32Bytes(*m_variable); }

bool CUIntSetting::SetData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 4) return false;
  *m_variable = platform::LoadLe32(bytes.data());
  return true;
}

// The default passes through int and back with its bits unchanged: 4294967295 goes in as -1 and
// returns as 4294967295.
void CUIntSetting::LoadFrom(const platform::IniDocument& file, std::string_view section) {
  *m_variable = static_cast<unsigned int>(
      platform::ProfileInt(file, section, Key(), static_cast<int>(m_default)));
}

// Written as signed so that LoadFrom, which reads a signed number, gets the same bits back:
// 4294967295 stands in the file as "-1".
std::string CUIntSetting::ValueText() const {
  return std::to_string(static_cast<int>(*m_variable));
}

// ---- CDoubleSetting ----

CDoubleSetting::CDoubleSetting(double* variable, std::string key, double defaultValue)
    : CSetting(variable, std::move(key)), m_variable(variable), m_default(defaultValue) {}

std::vector<std::uint8_t> CDoubleSetting::GetData() const {
  std::vector<std::uint8_t> bytes;
  platform::AppendLeDouble(bytes, *m_variable);
  return bytes;
}

bool CDoubleSetting::SetData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 8) return false;
  *m_variable = platform::LoadLeDouble(bytes.data());
  return true;
}

// The default takes the same way through text as a stored value, so it too is rounded to six
// decimals: 0.1234567 would arrive as 0.123457, while 0.265625 is unchanged.
void CDoubleSetting::LoadFrom(const platform::IniDocument& file, std::string_view section) {
  const std::string text = platform::ProfileString(
      file, section, Key(), platform::FormatFixed(m_default, 6), kSettingTextCapacity);
  *m_variable = platform::ParseDouble(text);
}

std::string CDoubleSetting::ValueText() const { return platform::FormatFixed(*m_variable, 6); }

// ---- CStringSetting ----

CStringSetting::CStringSetting(std::string* variable, std::string key, std::string defaultValue)
    : CSetting(variable, std::move(key)), m_variable(variable), m_default(std::move(defaultValue)) {}

// "ab" gives three bytes, and an empty text gives the single NUL, which is the shortest form
// SetData accepts.
std::vector<std::uint8_t> CStringSetting::GetData() const {
  std::vector<std::uint8_t> bytes(m_variable->begin(), m_variable->end());
  bytes.push_back(0);
  return bytes;
}

bool CStringSetting::SetData(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.back() != 0) return false;
  // The last byte is known to be NUL, so the search succeeds; what follows the first NUL is
  // dropped, and the bytes of "a", NUL, "b", NUL give "a".
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::string text(bytes.begin(), end);
  if (text.find('\n') != std::string::npos) return false;  // the file's lines cannot hold it
  *m_variable = std::move(text);
  return true;
}

void CStringSetting::LoadFrom(const platform::IniDocument& file, std::string_view section) {
  *m_variable = platform::ProfileString(file, section, Key(), m_default, kSettingTextCapacity);
}

std::string CStringSetting::ValueText() const { return *m_variable; }

}  // namespace orvo::app
