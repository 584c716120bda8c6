/*
 * Turns a bitmap into the two packet payloads and back. Both payloads share one tail (width,
 * height, then the pixel memory as it stands) behind a different prefix. The senders refuse an
 * empty image before they build anything. The parsers check and strip the prefix, then hand the
 * tail to ParsePixels, which finishes its checks before it touches the bitmap.
 */
#include "app/images/dib24_bitmap.h"

#include <algorithm>
#include <cstring>

#include "app/images/image_limits.h"
#include "platform/little_endian.h"

namespace orvo::app {

std::vector<std::uint8_t> CDib24Bitmap::TaggedPayload(std::uint32_t tag) const {
  std::vector<std::uint8_t> payload;
  // The 12 is tag, width and height at 4 bytes each. A 2 x 2 image has 8-byte rows, so its payload
  // is 12 + 16 = 28 bytes.
  payload.reserve(12 + static_cast<std::size_t>(Size()));
  platform::AppendLe32(payload, tag);
  platform::AppendLe32(payload, static_cast<std::uint32_t>(Width()));
  platform::AppendLe32(payload, static_cast<std::uint32_t>(Height()));
  // Bits() is null for an empty image, whose payload is then the header alone.
  if (Bits() != nullptr) payload.insert(payload.end(), Bits(), Bits() + Size());
  return payload;
}

std::vector<std::uint8_t> CDib24Bitmap::NamedPayload(const std::string& name) const {
  // The name ends at its first NUL, as the receiver reads it.
  const std::string shown = name.substr(0, name.find('\0'));
  std::vector<std::uint8_t> payload(shown.begin(), shown.end());
  // The 9 is the name's NUL plus two 4-byte sizes.
  payload.reserve(shown.size() + 9 + static_cast<std::size_t>(Size()));
  payload.push_back(0);
  platform::AppendLe32(payload, static_cast<std::uint32_t>(Width()));
  platform::AppendLe32(payload, static_cast<std::uint32_t>(Height()));
  if (Bits() != nullptr) payload.insert(payload.end(), Bits(), Bits() + Size());
  return payload;
}

bool CDib24Bitmap::SendTagged(PacketSink& connection, std::uint32_t packetType, std::uint32_t tag) const {
  if (IsEmpty()) return false;
  return connection.SendPacket(packetType, TaggedPayload(tag));
}

bool CDib24Bitmap::SendNamed(PacketSink& connection, std::uint32_t packetType, const std::string& name) const {
  if (IsEmpty()) return false;
  return connection.SendPacket(packetType, NamedPayload(name));
}

// `sizeAndPixels`: u32 width, u32 height and the pixel bytes, `length` bytes in all (at least 8).
bool CDib24Bitmap::ParsePixels(const std::uint8_t* sizeAndPixels, std::size_t length) {
  const std::int64_t width = platform::LoadLe32(sizeAndPixels);
  const std::int64_t height = platform::LoadLe32(sizeAndPixels + 4);
  if (!ImageSizeAcceptable(width, height)) return false;
  const std::size_t pixelBytes = length - 8;
  // The length must match exactly, which is what makes the copy below fit. A 3 x 2 image has rows
  // of 9 bytes padded to 12, so exactly 24 pixel bytes pass.
  if (static_cast<std::int64_t>(pixelBytes) != RowBytes24(width) * height) return false;
  // Create applies the same limits as the check above, so its result needs no test.
  Create(static_cast<int>(width), static_cast<int>(height));
  if (pixelBytes > 0) std::memcpy(Bits(), sizeAndPixels + 8, pixelBytes);
  return true;
}

bool CDib24Bitmap::ParseTagged(const PacketView& packet, std::uint32_t* tag) {
  if (packet.data.size() < 12) return false;
  if (!ParsePixels(packet.data.data() + 4, packet.data.size() - 4)) return false;
  // Written only after the pixels are accepted, so a refused packet leaves the caller's tag alone.
  if (tag != nullptr) *tag = platform::LoadLe32(packet.data.data());
  return true;
}

bool CDib24Bitmap::ParseNamed(const PacketView& packet, std::string* name) {
  const auto& data = packet.data;
  if (data.size() < 8) return false;
  const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
  if (nul == data.end()) return false;
  const std::size_t nameLength = static_cast<std::size_t>(nul - data.begin());
  // ParsePixels subtracts 8 from the length it is given, so at least 8 bytes must follow the NUL.
  if (data.size() - nameLength - 1 < 8) return false;
  if (!ParsePixels(data.data() + nameLength + 1, data.size() - nameLength - 1)) return false;
  if (name != nullptr) name->assign(data.begin(), nul);
  return true;
}

}  // namespace orvo::app
