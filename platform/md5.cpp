#include "platform/md5.h"

#include <algorithm>
#include <cstring>

// Technical details (RFC 1321, section 3): the message is padded with one 0x80 byte and zeros
// to 56 bytes modulo 64, then the 64-bit bit count, low byte first. Each 64-byte block is read
// as sixteen little-endian words X[0..15] and goes through four rounds of sixteen steps
//   a = b + ((a + F(b, c, d) + X[k] + T[i]) <<< s)
// with F, G, H, I the round functions, T[i] = floor(2^32 * |sin(i)|) and the per-round shift
// amounts s; the results are added to the chaining words.

namespace orvo::platform {
namespace {

constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) | (~x & z);
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & z) | (y & ~z);
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return y ^ (x | ~z);
}

constexpr std::uint32_t RotateLeft(std::uint32_t x, unsigned s) {
  return (x << s) | (x >> (32 - s));
}

// T[i] of the RFC, indexed by step.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// Shift amounts: four per round, repeated over the round's sixteen steps.
constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t LoadWord(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreWord(std::uint32_t word, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Which message word step i of each round reads.
unsigned WordIndex(unsigned step) {
  const unsigned i = step % 16;
  switch (step / 16) {
    case 0: return i;
    case 1: return (1 + 5 * i) % 16;
    case 2: return (5 + 3 * i) % 16;
    default: return (7 * i) % 16;
  }
}

std::uint32_t RoundFunction(unsigned step, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  switch (step / 16) {
    case 0: return F(b, c, d);
    case 1: return G(b, c, d);
    case 2: return H(b, c, d);
    default: return I(b, c, d);
  }
}

}  // namespace

void MD5Init(MD5Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->count[0] = context->count[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (unsigned i = 0; i < 16; ++i) x[i] = LoadWord(block + 4 * i);

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (unsigned step = 0; step < 64; ++step) {
    const std::uint32_t sum = a + RoundFunction(step, b, c, d) + x[WordIndex(step)] + kSine[step];
    const std::uint32_t next = b + RotateLeft(sum, kShift[step / 16][step % 4]);
    // The words rotate: (a, b, c, d) becomes (d, new, b, c).
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5Update(MD5Context* context, const std::uint8_t* bytes, std::size_t length) {
  if (length == 0) return;
  std::size_t held = (context->count[0] >> 3) & 0x3f;

  // The bit count is 64 bits in two words; it wraps like the RFC's.
  const std::uint64_t bits =
      ((static_cast<std::uint64_t>(context->count[1]) << 32) | context->count[0]) +
      (static_cast<std::uint64_t>(length) << 3);
  context->count[0] = static_cast<std::uint32_t>(bits);
  context->count[1] = static_cast<std::uint32_t>(bits >> 32);

  if (held > 0) {
    const std::size_t take = std::min(length, 64 - held);
    std::memcpy(context->buffer + held, bytes, take);
    held += take;
    bytes += take;
    length -= take;
    if (held < 64) return;
    MD5Transform(context->state, context->buffer);
  }
  for (; length >= 64; bytes += 64, length -= 64) MD5Transform(context->state, bytes);
  std::memcpy(context->buffer, bytes, length);
}

void MD5Final(std::uint8_t digest[16], MD5Context* context) {
  std::uint8_t bitCount[8];
  StoreWord(context->count[0], bitCount);
  StoreWord(context->count[1], bitCount + 4);

  // Pad to 56 bytes modulo 64: one 0x80 byte, then zeros.
  static constexpr std::uint8_t kPadding[64] = {0x80};
  const std::size_t held = (context->count[0] >> 3) & 0x3f;
  const std::size_t padLength = held < 56 ? 56 - held : 120 - held;
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bitCount, sizeof bitCount);

  for (int i = 0; i < 4; ++i) StoreWord(context->state[i], digest + 4 * i);
  std::memset(context, 0, sizeof *context);
}

MD5Digest MD5Of(std::string_view bytes) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  MD5Digest digest;
  MD5Final(digest.data(), &context);
  return digest;
}

std::string MD5HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (const std::uint8_t byte : MD5Of(bytes)) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

}  // namespace orvo::platform
