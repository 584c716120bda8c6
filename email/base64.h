#pragma once
// Base64 (RFC 4648 section 4, the alphabet of RFC 2045) for attachments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::email {

class CBase64 {
 public:
  virtual ~CBase64() = default;

  // Writes the base64 text of `count` bytes into `output` (room for 4 characters per 3 bytes,
  // rounded up) with "=" padding, no line breaks and no terminator; the number of characters
  // written. A NULL input writes nothing.
  virtual std::size_t Encode(const std::uint8_t* bytes, std::size_t count, char* output);
  // Decodes `text` into `output` (room for 3 bytes per 4 characters); the number of bytes, or 0
  // for a NULL or empty text and for a text holding any character outside the alphabet and "="
  // (line breaks and spaces included). "=" is skipped wherever it stands.
  virtual std::size_t Decode(const char* text, std::uint8_t* output);

  static std::size_t EncodedSize(std::size_t count) { return (count + 2) / 3 * 4; }
  static std::string EncodeText(std::string_view bytes);
};

}  // namespace orvo::email
