/*
 * Tries installed comma locales first and builds one only when none works, each candidate being
 * proved by TryLocale. When even the built one fails, the object still exists and Active reports
 * false.
 */
#include "platform/tests/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvo::platform::testing {

CommaDecimalLocale::CommaDecimalLocale() {
  // A null name only asks; the text is copied because later setlocale calls may overwrite it.
  m_previousLocale = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (TryLocale(name)) return;
  }
  m_generated = std::make_unique<TempDir>();
  const std::string source = m_generated->File("comma.def");
  WriteFileText(source,
                "LC_NUMERIC\n"
                "decimal_point \"<U002C>\"\n"
                "thousands_sep \"<U002E>\"\n"
                "grouping 3;3\n"
                "END LC_NUMERIC\n");
  const std::string command = "localedef -c -i '" + source + "' -f UTF-8 '" +
                              m_generated->File("xx_XX.UTF-8") + "' >/dev/null 2>&1";
  (void)std::system(command.c_str());
  ::setenv("LOCPATH", m_generated->Path().c_str(), 1);
  // The result of localedef is ignored, since this attempt fails by itself when no locale was
  // written. LOCPATH makes setlocale look in the temporary folder.
  TryLocale("xx_XX.UTF-8");
}

CommaDecimalLocale::~CommaDecimalLocale() {
  std::setlocale(LC_NUMERIC, m_previousLocale.c_str());
  if (m_generated) ::unsetenv("LOCPATH");
}

bool CommaDecimalLocale::TryLocale(const char* name) {
  if (std::setlocale(LC_NUMERIC, name) == nullptr) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  // A locale may load and yet not use a comma, so the printed text decides.
  m_active = std::strcmp(text, "1,5") == 0;
  m_description = name;
  if (!m_active) std::setlocale(LC_NUMERIC, m_previousLocale.c_str());
  return m_active;
}

}  // namespace orvo::platform::testing
