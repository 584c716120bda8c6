/*
 * Converts bytes to base64 text and back, three bytes against four characters. Encoding indexes
 * the alphabet directly; decoding looks characters up in a reverse table built from that same
 * alphabet at compile time, so the two directions cannot drift apart. The codec keeps no state
 * between calls.
 */
#include "email/base64.h"

#include <array>
#include <cstring>

namespace orvo::email {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kSkip = 0xFE;

// The order of the fills matters: every entry starts invalid, then the 64 alphabet characters and
// "=" overwrite theirs. Stopping at 64 leaves out the string's terminator.
constexpr std::array<std::uint8_t, 128> MakeDecodeTable() {
  std::array<std::uint8_t, 128> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = i;
  table['='] = kSkip;
  return table;
}
constexpr auto kDecodeTable = MakeDecodeTable();

}  // namespace

std::size_t CBase64::Encode(const std::uint8_t* bytes, std::size_t count, char* output) {
  if (bytes == nullptr) return 0;
  std::size_t written = 0;
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    output[written++] = kAlphabet[(group >> 18) & 63];
    output[written++] = kAlphabet[(group >> 12) & 63];
    output[written++] = kAlphabet[(group >> 6) & 63];
    output[written++] = kAlphabet[group & 63];
  }
  const std::size_t rest = count - i;
  if (rest > 0) {
    // One or two bytes are left. Missing ones count as zero, and bytes[i + 1] is read only if it
    // exists. A lone 0xFF gives the values 63 and 48, hence "/w==".
    const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    output[written++] = kAlphabet[(group >> 18) & 63];
    output[written++] = kAlphabet[(group >> 12) & 63];
    output[written++] = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    output[written++] = '=';
  }
  return written;
}

std::size_t CBase64::Decode(const char* text, std::uint8_t* output) {
  if (text == nullptr) return 0;
  std::size_t written = 0;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const std::uint8_t value = kDecodeTable[static_cast<std::uint8_t>(*p) & 0x7F];
    // Bytes decoded before the bad character are already in `output`, so a result of 0 does not
    // mean the buffer is untouched.
    if (value == kInvalid) return 0;
    if (value == kSkip) continue;
    bits = (bits << 6) | value;
    held += 6;
    // A byte is due once 8 bits are held; the cast drops older bits above it. For "AQID" `held`
    // goes 6, 12 to 4, 10 to 2, 8 to 0, writing 1, 2, 3. Fewer than 8 bits left at the end are
    // discarded.
    if (held >= 8) {
      held -= 8;
      output[written++] = static_cast<std::uint8_t>(bits >> held);
    }
  }
  return written;
}

std::string CBase64::EncodeText(std::string_view bytes) {
  std::string text(EncodedSize(bytes.size()), '\0');
  CBase64 codec;
  text.resize(codec.Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                           text.data()));
  return text;
}

}  // namespace orvo::email
