/*
 * Checks the byte layout of request and reply frames and the texts of the transport error codes.
 * The expected frames are worked out by hand, with the checksum in the second byte.
 */
#include "robot/drivers/request_frame.h"

#include <gtest/gtest.h>

#include "robot/drivers/transport_errors.h"

namespace orvo::drivers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The checksum makes the bytes sum to a multiple of 256: 0x01 + 0xE5 + 0x00 + 0x1A = 0x100.
TEST(RequestFrame, UpdateForBoardOne) {
  const std::uint16_t update[] = {0x001A};
  EXPECT_EQ(EncodeRequest(1, update), (Bytes{0x01, 0xE5, 0x00, 0x1A}));
}

TEST(RequestFrame, AddressKeepsItsLowFiveBitsAndEveryFrameSumsToZero) {
  const std::uint16_t setVelocity[] = {0x0111, 0x1113, 0x0D0A};
  // 0x23 keeps its low five bits as 0x03.
  const Bytes frame = EncodeRequest(0x23, setVelocity);
  EXPECT_EQ(frame, (Bytes{0x03, frame[1], 0x01, 0x11, 0x11, 0x13, 0x0D, 0x0A}));
  EXPECT_TRUE(ChecksumOk(frame));
  const std::uint16_t zero[] = {0x0000};
  EXPECT_EQ(EncodeRequest(0, zero), (Bytes{0, 0, 0, 0}));
}

TEST(RequestFrame, ReplyWordsHighByteFirst) {
  // The bytes sum to 0x243, so the checksum is wrong; DecodeReplyWords decodes the words without
  // checking it.
  const Bytes reply{0x00, 0x00, 0x12, 0x34, 0xFF, 0xFE};
  std::uint16_t words[2] = {};
  DecodeReplyWords(reply, words);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0xFFFE);
  EXPECT_FALSE(ChecksumOk(reply));
}

TEST(TransportErrors, EveryCodeHasItsText) {
  EXPECT_STREQ(TransportErrorText(transport_error::kChecksum),
               "checksum error after three resends");
  EXPECT_STREQ(TransportErrorText(transport_error::kProcessorStatus),
               "motion processor reported an error");
  EXPECT_STREQ(TransportErrorText(0x1234), "unknown error");
}

}  // namespace
}  // namespace orvo::drivers
