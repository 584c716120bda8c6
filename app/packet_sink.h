#pragma once
// The narrow view of a remote-control connection that the application's components use: a
// packet is a u32 type and its data bytes. The remote-control link implements PacketSink; a
// received packet is handed over as a PacketView.

#include <cstdint>
#include <span>

namespace orvo::app {

struct PacketView {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;  // valid for the duration of the call that receives it
};

class PacketSink {
 public:
  virtual ~PacketSink() = default;
  // Queues one packet for sending; the data is copied. False when the connection cannot take
  // it (it is down).
  virtual bool SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) = 0;
};

}  // namespace orvo::app
