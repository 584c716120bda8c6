#include "sim/request_framer.h"

#include <gtest/gtest.h>

namespace orvo::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kUpdate{0x01, 0xE5, 0x00, 0x1A};                      // no data words
const Bytes kSetVelocity{0x00, 0x00, 0x00, 0x11, 0x00, 0x01, 0x00, 0x02};  // two data words

TEST(RequestFramer, CutsFramesByTheirOpcode) {
  RequestFramer framer;
  Bytes stream = kSetVelocity;
  stream.insert(stream.end(), kUpdate.begin(), kUpdate.end());
  EXPECT_EQ(framer.Feed(stream), (std::vector<Bytes>{kSetVelocity, kUpdate}));
  EXPECT_FALSE(framer.HasPartial());
}

TEST(RequestFramer, AssemblesAFrameFromPieces) {
  RequestFramer framer;
  for (std::size_t i = 0; i + 1 < kSetVelocity.size(); ++i) {
    EXPECT_TRUE(framer.Feed(std::span(&kSetVelocity[i], 1)).empty());
  }
  EXPECT_TRUE(framer.HasPartial());
  EXPECT_EQ(framer.Feed(std::span(&kSetVelocity.back(), 1)), std::vector<Bytes>{kSetVelocity});
}

TEST(RequestFramer, UnknownOpcodeEndsAfterTheCommandWordAndResetDropsAPartialFrame) {
  RequestFramer framer;
  const Bytes unknown{0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(framer.Feed(unknown), std::vector<Bytes>{unknown});
  framer.Feed(Bytes{0x01, 0x02});
  framer.Reset();
  EXPECT_EQ(framer.Feed(kUpdate), std::vector<Bytes>{kUpdate});
}

}  // namespace
}  // namespace orvo::sim
