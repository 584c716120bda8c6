#pragma once
// The MD5 message digest of RFC 1321: 128 bits over any number of bytes, words little-endian.
// The program's one MD5: password digests and the email login's APOP digest both use it.
//
// Use: MD5Init, any number of MD5Update calls (updates split at any byte boundaries give the
// same digest as one update of the whole text), then MD5Final, which writes the digest and
// clears the context.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::platform {

struct MD5Context {
  std::uint32_t state[4];   // chaining words A, B, C, D
  std::uint32_t count[2];   // number of bits hashed, low word first
  std::uint8_t buffer[64];  // bytes of the block not yet complete
};

using MD5Digest = std::array<std::uint8_t, 16>;

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const std::uint8_t* bytes, std::size_t length);
void MD5Final(std::uint8_t digest[16], MD5Context* context);

// The compression function: folds one 64-byte block into the four chaining words.
void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

// The digest of `bytes` in one call, and the same as 32 lowercase hexadecimal digits.
MD5Digest MD5Of(std::string_view bytes);
std::string MD5HexOf(std::string_view bytes);

}  // namespace orvo::platform
