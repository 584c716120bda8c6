/*
 * Checks DigestPassword against the system's md5sum tool, so that the expected values come from an
 * independent implementation.
 */
#include "app/password_digest.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "platform/md5.h"

namespace orvo::app {
namespace {

// What the system's own md5sum says of the bytes a shell command prints.
std::string Md5sumOf(const char* printfArgument) {
  // The argument is printf's format inside single quotes: "\\0" reaches printf as \0 and becomes a
  // NUL byte, and a quote or percent sign would not pass unchanged.
  const std::string command = std::string("printf '") + printfArgument + "' | md5sum";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "popen failed";
  // 32 hex digits and a terminating NUL, already there from the zero fill.
  char output[33] = {};
  if (std::fread(output, 1, 32, pipe.get()) != 32) return "md5sum failed";
  return output;
}

TEST(PasswordDigest, IsTheMd5OfTheTextWithItsNul) {
  EXPECT_EQ(DigestPassword("pw"), Md5sumOf("pw\\0"));
  EXPECT_EQ(DigestPassword("pw"), "fd2f2bd108177234d01f64a20c8ab15c");
  EXPECT_EQ(DigestPassword("correct horse battery staple"),
            Md5sumOf("correct horse battery staple\\0"));
}

TEST(PasswordDigest, OneCharacterCoversTwoBytes) {
  EXPECT_EQ(DigestPassword("x"), Md5sumOf("x\\0"));
  // The hashed bytes are 'x' and NUL, not 'x' alone.
  EXPECT_NE(DigestPassword("x"), platform::MD5HexOf("x"));
}

TEST(PasswordDigest, EmptyPasswordHasTheEmptyDigest) {
  EXPECT_EQ(DigestPassword(""), "");
  EXPECT_NE(DigestPassword(""), platform::MD5HexOf(std::string(1, '\0')));
  // The text ends at its first NUL, as a C string would.
  EXPECT_EQ(DigestPassword(std::string("pw\0rest", 7)), DigestPassword("pw"));
  // The explicit length keeps the leading NUL in the string, which then counts as empty.
  EXPECT_EQ(DigestPassword(std::string("\0pw", 3)), "");
}

TEST(PasswordDigest, IsLowercaseHex) {
  const std::string digest = DigestPassword("Secret!");
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace orvo::app
