#pragma once
// One remote-control packet and the forms of its payloads.
//
// On the wire a packet is a u32 type, a u32 length and `length` data bytes, all little-endian.
// A CRemotePacket keeps exactly those bytes in one block, header first, so that the connection
// sends and receives straight into it and resumes a partial transfer at any byte.
//
// Every received packet is bounded before its data is allocated: at most 40 bytes while the
// peer logs in, then a maximum per type (MaxPacketLength). Payloads are encoded and decoded
// field by field, never by copying structures.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/packet_sink.h"
#include "app/remote_packet_types.h"

namespace orvo::remote {

using app::RemotePacketType;

inline constexpr std::uint32_t kPacketHeaderSize = 8;
// The login text "20 " and a 32-digit digest fit with room to spare.
inline constexpr std::uint32_t kMaxLoginPacketLength = 40;
// The protocol version a controlling PC announces in its login text.
inline constexpr int kRemoteProtocolVersion = 20;

class CRemotePacket {
 public:
  // A packet of `type` holding a copy of `data`.
  CRemotePacket(std::uint32_t type, std::span<const std::uint8_t> data);
  // A packet whose header is set and whose data bytes are still to be received.
  CRemotePacket(std::uint32_t type, std::uint32_t length);

  std::uint32_t Type() const { return m_type; }
  std::uint32_t Length() const { return static_cast<std::uint32_t>(m_size - kPacketHeaderSize); }
  std::span<const std::uint8_t> Data() const { return {m_bytes.get() + kPacketHeaderSize, Length()}; }
  app::PacketView View() const { return {m_type, Data()}; }

  // The link a received packet came over (a connection numbers its links from 1); 0 for a
  // packet built here.
  std::uint64_t Link() const { return m_link; }
  void SetLink(std::uint64_t link) { m_link = link; }

  // The whole packet as it travels: header and data (8 + length bytes).
  std::span<const std::uint8_t> WireBytes() const { return {m_bytes.get(), m_size}; }
  std::span<std::uint8_t> MutableWireBytes() { return {m_bytes.get(), m_size}; }

 private:
  // Gives a block back: large ones are kept for the next packets (see remote_packet.cpp).
  struct BlockRelease {
    std::size_t capacity = 0;
    void operator()(std::uint8_t* block) const;
  };

  std::uint32_t m_type;
  std::size_t m_size;
  std::uint64_t m_link = 0;
  // Not zeroed first: a large received packet is written once, by the receive itself.
  std::unique_ptr<std::uint8_t[], BlockRelease> m_bytes;
};

// The most data bytes a logged-in peer may announce for a packet of `type`: 0 for the types
// without data, the size of a fixed form, 64 KiB for texts and unknown types, 16 MiB for lists
// and views, 64 MiB for files and images.
std::uint32_t MaxPacketLength(std::uint32_t type);
// The size of the type's fixed form, or nullopt for types whose data varies (or is empty).
std::optional<std::uint32_t> FixedPacketLength(std::uint32_t type);

// Payloads.
std::vector<std::uint8_t> EncodeU32(std::uint32_t value);
std::vector<std::uint8_t> EncodeU32Pair(std::uint32_t first, std::uint32_t second);
std::vector<std::uint8_t> EncodePosition(double x, double y);
std::vector<std::uint8_t> EncodeBattery(double level, bool charging);
// The text's bytes up to its first NUL, then a NUL.
std::vector<std::uint8_t> EncodeText(std::string_view text);

// The first u32 of the data; nullopt when fewer than 4 bytes came.
std::optional<std::uint32_t> DecodeU32(std::span<const std::uint8_t> data);
// Two u32; nullopt when fewer than 8 bytes came.
std::optional<std::pair<std::uint32_t, std::uint32_t>> DecodeU32Pair(std::span<const std::uint8_t> data);
struct BatteryReport {
  double level = 0;
  bool charging = false;
};
std::optional<std::pair<double, double>> DecodePosition(std::span<const std::uint8_t> data);
std::optional<BatteryReport> DecodeBattery(std::span<const std::uint8_t> data);
// A text ends at its first NUL or at the end of the data, whichever comes first.
std::string DecodeText(std::span<const std::uint8_t> data);

}  // namespace orvo::remote
