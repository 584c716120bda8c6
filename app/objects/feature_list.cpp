/*
 * Keeps display lines up to a fixed capacity and converts them to and from 16-byte packet records.
 */
#include "app/objects/feature_list.h"

#include "platform/little_endian.h"

namespace orvo::app {

void CFeatureList::Allocate(int n) {
  m_lines.clear();
  m_capacity = n > 0 ? static_cast<std::size_t>(n) * 5 : 0;
  m_lines.reserve(m_capacity);
}

void CFeatureList::Add(int x0, int y0, int x1, int y1) {
  // A line beyond the capacity is dropped silently, so a default-constructed list takes none until
  // Allocate or LoadFromPacket.
  if (m_lines.size() < m_capacity) m_lines.push_back(FeatureLine{x0, y0, x1, y1});
}

std::vector<std::uint8_t> CFeatureList::Encode() const {
  std::vector<std::uint8_t> data;
  data.reserve(m_lines.size() * 16);
  for (const FeatureLine& line : m_lines) {
    for (std::int32_t v : {line.x0, line.y0, line.x1, line.y1}) platform::AppendLe32(data, static_cast<std::uint32_t>(v));
  }
  return data;
}

bool CFeatureList::Send(PacketSink& connection, std::uint32_t packetType) const {
  return connection.SendPacket(packetType, Encode());
}

void CFeatureList::LoadFromPacket(const PacketView& packet) {
  // Rounds down, so an incomplete last record is ignored: 40 bytes give 2 lines.
  const std::size_t count = packet.data.size() / 16;
  m_lines.clear();
  // The list is full after loading, and Add does nothing until the next Allocate.
  m_capacity = count;
  m_lines.reserve(count);
  const std::uint8_t* p = packet.data.data();
  for (std::size_t i = 0; i < count; ++i, p += 16) {
    auto at = [p](int k) { return static_cast<std::int32_t>(platform::LoadLe32(p + 4 * k)); };
    m_lines.push_back(FeatureLine{at(0), at(1), at(2), at(3)});
  }
}

}  // namespace orvo::app
