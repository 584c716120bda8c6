/*
 * Keeps one process-wide path and section behind a mutex; Load and Save each take a copy of the
 * pair first, so the file access itself runs without the lock held.
 */
#include "app/setting.h"

#include <mutex>

#include "platform/ini_profile.h"
#include "platform/program_folder.h"

namespace orvo::app {
namespace {

struct Binding {
  std::mutex lock;
  SettingsFileBinding file;
};

// The function-local static is built on the first call, under the language's own guard, so a
// binding made during another file's static initialisation already finds it constructed.
Binding& TheBinding() {
  static Binding binding;
  return binding;
}

}  // namespace

void CSetting::SetIniFile(std::string path, std::string section) {
  Binding& binding = TheBinding();
  std::lock_guard lock(binding.lock);
  binding.file.path = std::move(path);
  binding.file.section = std::move(section);
}

SettingsFileBinding CSetting::IniFile() {
  Binding& binding = TheBinding();
  std::lock_guard lock(binding.lock);
  return binding.file;
}

CSetting::CSetting(const void* variable, std::string key)
    : m_variable(variable), m_key(std::move(key)) {}

void CSetting::Load() {
  const SettingsFileBinding file = IniFile();
  LoadFrom(platform::ReadProfileDocument(platform::NativePath(file.path)), file.section);
}

bool CSetting::Save() const {
  const SettingsFileBinding file = IniFile();
  return platform::WriteProfileString(platform::NativePath(file.path), file.section, m_key,
                                      ValueText(), platform::NewFileMode::OwnerOnly);
}

}  // namespace orvo::app
