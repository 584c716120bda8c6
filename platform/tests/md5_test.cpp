/*
 * Checks MD5 against known digests and then against itself. MD5HexOf, which takes a whole text, is
 * compared with fixed digests first and then serves as the reference for a context fed in pieces.
 * A context goes through MD5Init, some number of MD5Update calls and MD5Final, in that order; the
 * last writes the 16 digest bytes and clears the context.
 */
#include "platform/md5.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

// The high half of each byte comes first, so 0xd4 becomes "d4".
std::string Hex(const std::uint8_t digest[16]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 0x0f]);
  }
  return text;
}

// The pointer is valid only while the string lives. A literal passed here makes a temporary that
// lasts to the end of the full expression, which covers a call to MD5Update.
const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

TEST(MD5, MatchesTheTestSuiteOfRfc1321) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5HexOf(c.text), c.digest) << '"' << c.text << '"';
}

// The input is 8,000,000 bits long and fills exactly 15,625 blocks of 64 bytes, so the padding
// needs a block of its own.
TEST(MD5, MillionBytesCountBitsAcrossManyBlocks) {
  EXPECT_EQ(MD5HexOf(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, SplitUpdatesGiveTheDigestOfTheWhole) {
  // The fixed seed gives the same bytes on every run, so a failing split can be repeated.
  std::mt19937 random(1321);
  std::string text(200, '\0');
  for (char& c : text) c = static_cast<char>(random());
  // Lengths around the padding boundaries (55, 56, 63, 64, 65 bytes) and beyond one block.
  for (const std::size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
    // Padding adds one byte and an 8-byte length: 55 bytes fill one block exactly, while 56 need a
    // second.
    const std::string whole = text.substr(0, length);
    const std::string expected = MD5HexOf(whole);
    // Steps of 7 and 13 put the two cuts at many offsets within a block; equal cuts also give
    // empty pieces.
    for (std::size_t first = 0; first <= length; first += 7) {
      for (std::size_t second = first; second <= length; second += 13) {
        MD5Context context;
        MD5Init(&context);
        MD5Update(&context, Bytes(whole), first);
        MD5Update(&context, Bytes(whole) + first, 0);  // an empty update changes nothing
        MD5Update(&context, Bytes(whole) + first, second - first);
        MD5Update(&context, Bytes(whole) + second, length - second);
        std::uint8_t digest[16];
        MD5Final(digest, &context);
        ASSERT_EQ(Hex(digest), expected) << length << " split at " << first << ", " << second;
      }
    }
  }
}

TEST(MD5, FinalClearsTheContext) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, Bytes("abc"), 3);
  std::uint8_t digest[16];
  MD5Final(digest, &context);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
  // MD5Init puts a nonzero constant into state[0], so a zero here shows that the state was wiped.
  EXPECT_EQ(context.state[0], 0u);
  EXPECT_EQ(context.count[0], 0u);
}

}  // namespace
}  // namespace orvo::platform
