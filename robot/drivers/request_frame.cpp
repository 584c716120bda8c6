/*
 * Packs 16-bit words into checksummed byte frames and unpacks them again, high byte first.
 */
#include "robot/drivers/request_frame.h"

namespace orvo::drivers {

std::vector<std::uint8_t> EncodeRequest(std::uint16_t boardAddress,
                                        std::span<const std::uint16_t> words) {
  std::vector<std::uint8_t> frame;
  frame.reserve(2 + 2 * words.size());
  frame.push_back(static_cast<std::uint8_t>(boardAddress & kAddressMask));
  frame.push_back(0);
  for (const std::uint16_t word : words) {
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
  }
  // The checksum byte still holds 0 here, so it does not disturb the sum. Address 1 with the
  // single word 0x0002 adds up to 3 and gets 0xFD; a sum that is already 0 modulo 256 gives 0x100,
  // which the cast cuts to 0.
  unsigned sum = 0;
  for (const std::uint8_t byte : frame) sum += byte;
  frame[1] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  return frame;
}

bool ChecksumOk(std::span<const std::uint8_t> frame) {
  unsigned sum = 0;
  for (const std::uint8_t byte : frame) sum += byte;
  return (sum & 0xFF) == 0;
}

void DecodeReplyWords(std::span<const std::uint8_t> frame, std::span<std::uint16_t> words) {
  // A short frame leaves the remaining words untouched.
  for (std::size_t i = 0; i < words.size() && 3 + 2 * i < frame.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(frame[2 + 2 * i] << 8 | frame[3 + 2 * i]);
  }
}

}  // namespace orvo::drivers
