#pragma once
// CDib24Bitmap, the program's general image: 24 bits per pixel in bytes B, G, R, rows bottom-up
// (the first row in memory is the bottom row of the picture), each row padded to a multiple of
// 4 bytes. The pixel memory is owned (dib_buffer.h).
//
// It also builds and parses the two image payloads of the remote-control packets (all integers
// little-endian 32-bit, the pixel bytes exactly the image's memory):
//   tagged: u32 tag, u32 width, u32 height, height x row bytes of pixels;
//   named:  the name and its NUL, u32 width, u32 height, height x row bytes of pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "app/images/dib_buffer.h"
#include "app/packet_sink.h"

namespace orvo::app {

class CDib24Bitmap final : public DibBuffer {
 public:
  CDib24Bitmap() : DibBuffer(24) {}
  CDib24Bitmap(int width, int height) : DibBuffer(24) { Create(width, height); }
  // The same size and pixels as `source`.
  void Copy(const CDib24Bitmap& source) { *this = source; }

  // Row `y` counted from the top of the picture.
  std::uint8_t* TopRow(int y) { return Bits() + static_cast<std::size_t>(Height() - 1 - y) * RowBytes(); }
  const std::uint8_t* TopRow(int y) const {
    return Bits() + static_cast<std::size_t>(Height() - 1 - y) * RowBytes();
  }

  // The payloads. Send: false when the connection refused the packet; an empty image sends
  // nothing (false).
  std::vector<std::uint8_t> TaggedPayload(std::uint32_t tag) const;
  std::vector<std::uint8_t> NamedPayload(const std::string& name) const;
  bool SendTagged(PacketSink& connection, std::uint32_t packetType, std::uint32_t tag) const;
  bool SendNamed(PacketSink& connection, std::uint32_t packetType, const std::string& name) const;
  // False, leaving the image as it was, when the payload is too short, the name's NUL is missing,
  // the size is beyond the limits, or the pixel bytes differ from the padded size; otherwise the
  // image takes the payload's size and pixels (and the tag or name is returned when asked).
  bool ParseTagged(const PacketView& packet, std::uint32_t* tag);
  bool ParseNamed(const PacketView& packet, std::string* name);

  bool operator==(const CDib24Bitmap& other) const = default;

 private:
  bool ParsePixels(const std::uint8_t* sizeAndPixels, std::size_t length);
};

}  // namespace orvo::app
