#pragma once
// Puts the process's numeric locale on one whose decimal point is a comma (as a German or
// French desktop would), for the life of the object. Uses an installed locale when there is
// one, otherwise compiles a minimal one with localedef into a temporary folder.

#include <memory>
#include <string>

#include "platform/tests/temp_dir.h"

namespace orvo::platform::testing {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale();
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // True when printf in this process now writes "1,5" for 1.5.
  bool Active() const { return m_active; }
  const std::string& Description() const { return m_description; }

 private:
  bool TryLocale(const char* name);

  std::string m_previousLocale;
  std::unique_ptr<TempDir> m_generated;
  std::string m_description;
  bool m_active = false;
};

}  // namespace orvo::platform::testing
