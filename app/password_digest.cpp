/*
 * Turns a password into its MD5 digest text; "abc" is hashed as four bytes, NUL included.
 */
#include "app/password_digest.h"

#include "platform/md5.h"

namespace orvo::app {

std::string DigestPassword(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  std::string withNul(text);
  withNul.push_back('\0');
  return platform::MD5HexOf(withNul);
}

}  // namespace orvo::app
