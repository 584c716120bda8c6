/*
 * Reads and writes single keys of INI files, going to the file for each call and caching no
 * values. Open keeps one object per path, so that all users of a path share the mutex guarding its
 * file. The typed getters and setters convert text and go through GetString and SetString; the
 * Read overloads add the default and, where a range is given, refuse values outside it. Refused
 * values become lines that go to one process-wide reporter or wait until there is one.
 */
#include "robot/config_file.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ini_profile.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"

namespace orvo::robot {
namespace {

constexpr std::string_view kMissingMarker = "_null_";
constexpr std::size_t kMaxValueLength = 511;

struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<ConfigFile>> files;  // by exact path
};

struct Problems {
  std::mutex lock;
  std::function<void(const std::string&)> reporter;
  std::vector<std::string> kept;  // reported before there was a reporter
};

Problems& ProblemSink() {
  static Problems problems;
  return problems;
}

// The reporter is copied and called without the lock, so it may itself cause another report or
// replace the reporter. A reporter that has just been replaced can therefore still receive a line.
void Report(const std::string& line) {
  Problems& problems = ProblemSink();
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard lock(problems.lock);
    if (!problems.reporter) {
      problems.kept.push_back(line);
      return;
    }
    reporter = problems.reporter;
  }
  reporter(line);
}

bool InRange(double value, const ValueRange& range) {
  // For 1 to 1e6 with either sign, -1711 is checked as 1711 and passes, while 0 fails.
  const double checked = range.eitherSign ? std::fabs(value) : value;
  return checked >= range.low && checked <= range.high;  // false for NaN
}

Registry& Files() {
  static Registry registry;
  return registry;
}

std::string ResolvePath(std::string_view name) {
  if (name.find_first_of("/\\") != std::string_view::npos) return std::string(name);
  return platform::ProgramFolder() + "/" + std::string(name);
}

}  // namespace

ConfigFile::ConfigFile(std::string path) : m_path(std::move(path)) {}

ConfigFile* ConfigFile::Open(std::string_view name) {
  const std::string path = ResolvePath(name);
  Registry& registry = Files();
  std::lock_guard lock(registry.lock);
  // The key is the path's exact text: two spellings of the same file get two objects, and their
  // mutexes do not exclude each other.
  auto& slot = registry.files[path];
  if (!slot) slot.reset(new ConfigFile(path));
  return slot.get();
}

void ConfigFile::DeleteAll() {
  Registry& registry = Files();
  std::lock_guard lock(registry.lock);
  // Pointers handed out by Open dangle after this, so no user may still hold one.
  registry.files.clear();
}

bool ConfigFile::GetString(std::string_view section, std::string_view key, std::string& out) {
  std::optional<std::string> value;
  {
    std::lock_guard lock(m_lock);
    value = platform::ReadProfileString(platform::NativePath(m_path), section, key);
  }
  if (!value) return false;
  if (value->size() > kMaxValueLength) value->resize(kMaxValueLength);
  // A key stored with the text "_null_" therefore reads as missing, and its default applies.
  if (*value == kMissingMarker) return false;
  out = std::move(*value);
  return true;
}

bool ConfigFile::GetDouble(std::string_view section, std::string_view key, double& out) {
  std::string text;
  if (!GetString(section, key, text)) return false;
  // A key that is present but holds no number still succeeds, with 0. The Read without a range
  // then returns 0 and not the default.
  out = platform::ParseDouble(text);
  return true;
}

bool ConfigFile::GetInt(std::string_view section, std::string_view key, int& out) {
  std::string text;
  if (!GetString(section, key, text)) return false;
  out = platform::ParseInt(text);
  return true;
}

bool ConfigFile::GetBool(std::string_view section, std::string_view key, bool& out) {
  int value = 0;
  if (!GetInt(section, key, value)) return false;
  out = value != 0;
  return true;
}

bool ConfigFile::SetString(std::string_view section, std::string_view key,
                           std::string_view value) {
  std::lock_guard lock(m_lock);
  return platform::WriteProfileString(platform::NativePath(m_path), section, key, value);
}

bool ConfigFile::SetDouble(std::string_view section, std::string_view key, double value) {
  // Six decimals are kept: 0.0000001 is stored as 0.000000 and reads back as 0.
  return SetString(section, key, platform::FormatFixed(value, 6));
}

bool ConfigFile::SetInt(std::string_view section, std::string_view key, int value) {
  return SetString(section, key, std::to_string(value));
}

bool ConfigFile::SetBool(std::string_view section, std::string_view key, bool value) {
  return SetInt(section, key, value ? 1 : 0);
}

bool ConfigFile::Read(const ConfigKey<bool>& key) {
  bool value = key.fallback;
  GetBool(key.section, key.key, value);
  return value;
}

int ConfigFile::Read(const ConfigKey<int>& key) {
  int value = key.fallback;
  GetInt(key.section, key.key, value);
  return value;
}

double ConfigFile::Read(const ConfigKey<double>& key) {
  // The getter leaves this untouched when it fails, so the default survives a missing key. The
  // other Read overloads without a range rely on the same rule.
  double value = key.fallback;
  GetDouble(key.section, key.key, value);
  return value;
}

double ConfigFile::Read(const ConfigKey<double>& key, const ValueRange& range) {
  std::string text;
  if (!GetString(key.section, key.key, text)) return key.fallback;
  const double value = platform::ParseDouble(text);
  // Text that is no number reads as 0 by the rules of GetDouble, and is refused as one.
  if (InRange(value, range)) return value;
  // For wheel_base=abc and a range of 1 to 500 the line reads "config.txt: [hardware]
  // wheel_base=abc is outside 1 to 500; the default 38 is used."
  ReportRefused(key.section, key.key, text, (range.eitherSign ? "+/-" : "") + platform::FormatC(32, "%g", range.low),
                platform::FormatC(32, "%g", range.high), platform::FormatC(32, "%g", key.fallback));
  return key.fallback;
}

int ConfigFile::Read(const ConfigKey<int>& key, const IntRange& range) {
  std::string text;
  if (!GetString(key.section, key.key, text)) return key.fallback;
  // Text that is no number reads as 0 by the rules of GetInt, and is refused as one.
  const int value = platform::ParseInt(text);
  if (value >= range.low && value <= range.high) return value;
  ReportRefused(key.section, key.key, text, std::to_string(range.low), std::to_string(range.high),
                std::to_string(key.fallback));
  return key.fallback;
}

void ConfigFile::ReportRefused(std::string_view section, std::string_view key, const std::string& text,
                               const std::string& low, const std::string& high, const std::string& fallback) const {
  Report(std::filesystem::path(m_path).filename().string() + ": [" + std::string(section) + "] " + std::string(key) +
         "=" + text + " is outside " + low + " to " + high + "; the default " + fallback + " is used.");
}

void ConfigFile::SetProblemReporter(std::function<void(const std::string& line)> reporter) {
  Problems& problems = ProblemSink();
  std::vector<std::string> kept;
  {
    std::lock_guard lock(problems.lock);
    problems.reporter = reporter;
    // Taking the waiting lines out under the lock hands each of them over once, even if two
    // threads set a reporter together. They are delivered after unlocking, so a new line from
    // another thread may arrive before them.
    if (reporter) kept = std::exchange(problems.kept, {});
  }
  for (const std::string& line : kept) reporter(line);
}

std::string ConfigFile::Read(const ConfigKey<std::string_view>& key) {
  std::string value(key.fallback);
  GetString(key.section, key.key, value);
  return value;
}

}  // namespace orvo::robot
