#pragma once
// Cuts the byte stream a board hears into request frames. A frame's length follows from its
// opcode (the command's number of data words); an unknown opcode ends the frame after the
// command word. A partial frame is dropped by Reset (the line falls silent in mid-frame).

#include <cstdint>
#include <span>
#include <vector>

namespace orvo::sim {

class RequestFramer {
 public:
  // Adds received bytes; returns the requests they complete, in order.
  std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes);
  bool HasPartial() const { return !m_pending.empty(); }
  void Reset() { m_pending.clear(); }

 private:
  std::vector<std::uint8_t> m_pending;
};

}  // namespace orvo::sim
