#pragma once
// The four kinds of setting:
//
//   type            variable      file text            value bytes (GetData / SetData)
//   CIntSetting     int           "%d"                 4 bytes, little-endian two's complement
//   CUIntSetting    unsigned int  "%d" of its bits     as CIntSetting
//   CDoubleSetting  double        "%f" (six decimals)  8 bytes, IEEE 754 little-endian
//   CStringSetting  std::string   the text as it is    the text and its NUL
//
// Reading: an integer is the profile integer read (leading signed number; the default when the
// key is missing or empty); a double is the text (the default written "%f" when the key is
// missing) converted by strtod rules; a string is read into a 1024-byte buffer (at most 1023
// characters; the default when the key is missing).
//
// A string with a line feed could not stand on one line of the file: SetData refuses it and
// Save fails for it, so no peer and no local path can add lines to the settings file. Any other
// text (a lone CR, blanks at its ends) is written so that it reads back as it was.

#include <cstddef>

#include "app/setting.h"

namespace orvo::app {

inline constexpr std::size_t kSettingTextCapacity = 1024;

class CIntSetting final : public CSetting {
 public:
  CIntSetting(int* variable, std::string key, int defaultValue);
  std::vector<std::uint8_t> GetData() const override;
  bool SetData(std::span<const std::uint8_t> bytes) override;  // exactly 4 bytes
  void LoadFrom(const platform::IniDocument& file, std::string_view section) override;
  std::string ValueText() const override;

 private:
  int* const m_variable;
  const int m_default;
};

class CUIntSetting final : public CSetting {
 public:
  CUIntSetting(unsigned int* variable, std::string key, unsigned int defaultValue);
  std::vector<std::uint8_t> GetData() const override;
  bool SetData(std::span<const std::uint8_t> bytes) override;  // exactly 4 bytes
  void LoadFrom(const platform::IniDocument& file, std::string_view section) override;
  std::string ValueText() const override;

 private:
  unsigned int* const m_variable;
  const unsigned int m_default;
};

class CDoubleSetting final : public CSetting {
 public:
  CDoubleSetting(double* variable, std::string key, double defaultValue);
  std::vector<std::uint8_t> GetData() const override;
  bool SetData(std::span<const std::uint8_t> bytes) override;  // exactly 8 bytes
  void LoadFrom(const platform::IniDocument& file, std::string_view section) override;
  std::string ValueText() const override;

 private:
  double* const m_variable;
  const double m_default;
};

class CStringSetting final : public CSetting {
 public:
  CStringSetting(std::string* variable, std::string key, std::string defaultValue);
  std::vector<std::uint8_t> GetData() const override;
  // At least one byte and a NUL as the last; the text up to the first NUL, refused when it
  // holds a line feed.
  bool SetData(std::span<const std::uint8_t> bytes) override;
  void LoadFrom(const platform::IniDocument& file, std::string_view section) override;
  std::string ValueText() const override;

 private:
  std::string* const m_variable;
  const std::string m_default;
};

}  // namespace orvo::app
