#pragma once
// The frames of one exchange with a motion processor on the serial line.
//
//   request: [address & 0x1F] [checksum] [word 0 high] [word 0 low] ... [word n-1 low]
//   reply:   [status] [checksum] [word 0 high] [word 0 low] ...
//
// Word 0 of a request is the command word (axis in the high byte, opcode in the low byte);
// 32-bit values travel as two words, high word first. The checksum byte makes all bytes of a
// frame add up to 0 modulo 256. A reply with a non-zero status carries no words.

#include <cstdint>
#include <span>
#include <vector>

namespace orvo::drivers {

inline constexpr std::uint8_t kAddressMask = 0x1F;

std::vector<std::uint8_t> EncodeRequest(std::uint16_t boardAddress,
                                        std::span<const std::uint16_t> words);

// True when the bytes add up to 0 modulo 256.
bool ChecksumOk(std::span<const std::uint8_t> frame);

// The words of a reply frame (after its status and checksum bytes), high byte first.
void DecodeReplyWords(std::span<const std::uint8_t> frame, std::span<std::uint16_t> words);

}  // namespace orvo::drivers
