#pragma once
// Access to one INI-style configuration file such as "config.txt": typed reads of one key at a
// time, each false when the key is missing so that the caller keeps its built-in default. There
// is one object per path for the whole process; every user asks for it by name.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "robot/config_keys.h"

namespace orvo::robot {

class ConfigFile {
 public:
  // The object of the file. A name without '/' or '\' lies in the program's folder
  // (platform::ProgramFolder); any other name is the path itself. Never null; the object lives
  // until DeleteAll.
  static ConfigFile* Open(std::string_view name);
  // Deletes every object (at program exit, or between tests).
  static void DeleteAll();

  const std::string& Path() const { return m_path; }

  // False, leaving `out` as it was, when the file, the section or the key is missing or the
  // value is the missing-key marker "_null_". Values are cut to 511 characters.
  bool GetString(std::string_view section, std::string_view key, std::string& out);
  // strtod rules on the text (0.0 when it starts with no number), whatever the locale.
  bool GetDouble(std::string_view section, std::string_view key, double& out);
  // strtol base-10 rules ("0x1F" reads as 0).
  bool GetInt(std::string_view section, std::string_view key, int& out);
  // As GetInt; true when the number is not 0 ("true" reads as false).
  bool GetBool(std::string_view section, std::string_view key, bool& out);

  // Creates or replaces the key (the file is rewritten atomically); false when it cannot.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);
  bool SetDouble(std::string_view section, std::string_view key, double value);  // "%f"
  bool SetInt(std::string_view section, std::string_view key, int value);        // "%d"
  bool SetBool(std::string_view section, std::string_view key, bool value);      // 1 or 0

  // The key's value, or its built-in default when it is missing.
  bool Read(const ConfigKey<bool>& key);
  int Read(const ConfigKey<int>& key);
  double Read(const ConfigKey<double>& key);
  std::string Read(const ConfigKey<std::string_view>& key);
  // The key's value when it lies within `range`; otherwise (NaN and infinities too) its default,
  // and a line naming the file, the key, the value and the range is reported.
  double Read(const ConfigKey<double>& key, const ValueRange& range);
  int Read(const ConfigKey<int>& key, const IntRange& range);

  // Where reported lines go (the application log); until one is set they are kept and handed
  // to it when it comes. Empty: kept again. Any thread.
  static void SetProblemReporter(std::function<void(const std::string& line)> reporter);

 private:
  explicit ConfigFile(std::string path);
  // Reports a refused value with the range and the default used instead.
  void ReportRefused(std::string_view section, std::string_view key, const std::string& text,
                     const std::string& low, const std::string& high, const std::string& fallback) const;

  const std::string m_path;
  std::mutex m_lock;  // every single read or write of the file
};

}  // namespace orvo::robot
