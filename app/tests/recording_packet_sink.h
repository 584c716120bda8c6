#pragma once
// A connection for tests: keeps every packet it is given, or refuses them all.

#include <cstdint>
#include <vector>

#include "app/packet_sink.h"

namespace orvo::app::testing {

struct RecordedPacket {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  PacketView View() const { return PacketView{type, data}; }
};

class RecordingPacketSink final : public PacketSink {
 public:
  bool SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) override {
    if (down) return false;
    packets.push_back(RecordedPacket{type, std::vector<std::uint8_t>(data.begin(), data.end())});
    return true;
  }

  std::vector<RecordedPacket> packets;
  bool down = false;
};

}  // namespace orvo::app::testing
