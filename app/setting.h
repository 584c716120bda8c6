#pragma once
// One user setting: a variable of the program, its key in the settings file and its default.
// Every setting reads and writes the one settings file and section bound by SetIniFile.
//
// In the file a setting is one "key=value" line; numbers are written and read the same under
// every locale. Over remote control a setting travels as value bytes (GetData / SetData), whose
// form each type defines (setting_types.h).
//
// Settings are used on the GUI thread; the file binding may be read from any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_document.h"

namespace orvo::app {

// Where every setting lives.
struct SettingsFileBinding {
  std::string path;     // empty until bound: reads give the defaults, writes fail
  std::string section;
};

class CSetting {
 public:
  // Binds every setting to that file and section.
  static void SetIniFile(std::string path, std::string section);
  static SettingsFileBinding IniFile();

  CSetting(const CSetting&) = delete;
  CSetting& operator=(const CSetting&) = delete;
  virtual ~CSetting() = default;

  const std::string& Key() const { return m_key; }
  const void* Variable() const { return m_variable; }

  // Sets the variable from the bound file, or to the default when the key is missing.
  void Load();
  // Writes the variable's value under its key in the bound file (a new file gets mode 0600: it
  // holds password digests). False when the file cannot be written or the value cannot stand
  // on one line (a text with a line feed); the file is then unchanged.
  bool Save() const;

  // The value bytes, and the variable set from value bytes; SetData is false, changing
  // nothing, when the bytes do not fit the type.
  virtual std::vector<std::uint8_t> GetData() const = 0;
  virtual bool SetData(std::span<const std::uint8_t> bytes) = 0;

  // The variable from a document already read (for loading many settings from one read).
  virtual void LoadFrom(const platform::IniDocument& file, std::string_view section) = 0;
  // The value as the file holds it.
  virtual std::string ValueText() const = 0;

 protected:
  CSetting(const void* variable, std::string key);

 private:
  const void* const m_variable;
  const std::string m_key;
};

}  // namespace orvo::app
