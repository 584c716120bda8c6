#pragma once
// Binary fields of files and packets, encoded explicitly little-endian whatever the host's byte
// order: 32-bit integers and IEEE 754 doubles (their bit pattern as a 64-bit integer).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::platform {

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void AppendLe64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void AppendLeDouble(std::vector<std::uint8_t>& out, double value) {
  AppendLe64(out, std::bit_cast<std::uint64_t>(value));
}

// The reads take a pointer to at least 4 (8) bytes.
inline std::uint32_t LoadLe32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

inline std::uint64_t LoadLe64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

inline double LoadLeDouble(const std::uint8_t* bytes) {
  return std::bit_cast<double>(LoadLe64(bytes));
}

}  // namespace orvo::platform
