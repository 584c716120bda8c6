/*
 * Gathers bytes across calls and releases each request on its last byte, so one call may yield
 * none, one or several.
 */
#include "sim/request_framer.h"

#include "sim/wire_protocol.h"

namespace orvo::sim {

std::vector<std::vector<std::uint8_t>> RequestFramer::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (const std::uint8_t byte : bytes) {
    m_pending.push_back(byte);
    // The opcode is the fourth byte, so the length is unknown before then.
    if (m_pending.size() < wire::kRequestMinimum) continue;
    const wire::CommandShape* shape = wire::FindCommand(m_pending[3]);
    // Two data words, for example, make a frame of 4 + 2 * 2 = 8 bytes.
    const std::size_t length = wire::kRequestMinimum + 2u * (shape ? shape->dataWords : 0u);
    if (m_pending.size() == length) {
      frames.push_back(std::move(m_pending));
      m_pending.clear();
    }
  }
  return frames;
}

}  // namespace orvo::sim
