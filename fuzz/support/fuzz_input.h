#pragma once
// Splits a fuzz input into the parts a target needs: single bytes for choices, and runs of
// bytes. Reads past the end give zeros and empty runs, so every input is a valid one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvo::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : m_rest(data, size) {}

  std::uint8_t Byte() {
    if (m_rest.empty()) return 0;
    const std::uint8_t b = m_rest.front();
    m_rest = m_rest.subspan(1);
    return b;
  }

  // The next `count` bytes (fewer at the end).
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    const auto part = m_rest.first(count < m_rest.size() ? count : m_rest.size());
    m_rest = m_rest.subspan(part.size());
    return part;
  }

  // A run whose length is the next byte.
  std::span<const std::uint8_t> ShortRun() { return Bytes(Byte()); }

  // Everything not taken yet.
  std::span<const std::uint8_t> Rest() { return Bytes(m_rest.size()); }

  bool Empty() const { return m_rest.empty(); }

 private:
  std::span<const std::uint8_t> m_rest;
};

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Stops the fuzzer with the reason when a property of the target does not hold.
[[noreturn]] void Fail(const char* what);

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

}  // namespace orvo::fuzz
