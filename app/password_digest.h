#pragma once
// Password digests: no password for remote control or the text command interface is kept or
// sent in the clear, only the MD5 digest of its text with the terminating NUL, as 32 lowercase
// hexadecimal digits. The empty password has the empty text as its digest: no password set.

#include <string>
#include <string_view>

namespace orvo::app {

// The digest of the text up to its first NUL.
std::string DigestPassword(std::string_view text);

}  // namespace orvo::app
