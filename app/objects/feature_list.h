#pragma once
// The recognition features of one object for display: lines from a keypoint to the end of its
// orientation, in image coordinates (x the column, y the row). Sent as a packet of 16-byte
// records (four little-endian 32-bit ints).

#include <cstdint>
#include <vector>

#include "app/packet_sink.h"

namespace orvo::app {

struct FeatureLine {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  bool operator==(const FeatureLine&) const = default;
};

class CFeatureList {
 public:
  CFeatureList() = default;
  // Room for n x 5 lines.
  explicit CFeatureList(int n) { Allocate(n); }

  // Drops the lines and makes room for n x 5.
  void Allocate(int n);
  // Appends while there is room.
  void Add(int x0, int y0, int x1, int y1);
  bool Send(PacketSink& connection, std::uint32_t packetType) const;
  // The lines as packet data: 16 bytes each, x0, y0, x1, y1 as little-endian i32.
  std::vector<std::uint8_t> Encode() const;
  // Takes length / 16 records (as many as there are room for after Allocate of that count).
  void LoadFromPacket(const PacketView& packet);

  const std::vector<FeatureLine>& Lines() const { return m_lines; }
  std::size_t Capacity() const { return m_capacity; }

 private:
  std::vector<FeatureLine> m_lines;
  std::size_t m_capacity = 0;
};

}  // namespace orvo::app
