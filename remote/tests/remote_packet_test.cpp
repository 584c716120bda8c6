// Packets, their bounds, payload forms and file packets.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/little_endian.h"
#include "platform/tests/temp_dir.h"
#include "remote/remote_file_packet.h"
#include "remote/remote_packet.h"

namespace orvo::remote {
namespace {

using namespace app;
using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

// The length word counts the data alone and leaves out the eight header bytes, so three bytes of
// data make 11 on the wire.
TEST(RemotePacket, WireBytesAreTypeLengthAndDataLittleEndian) {
  const std::uint8_t data[] = {0xAA, 0xBB, 0xCC};
  const CRemotePacket packet(RP_SPEECH, data);
  const std::vector<std::uint8_t> expected = {13, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(std::vector<std::uint8_t>(packet.WireBytes().begin(), packet.WireBytes().end()), expected);
  EXPECT_EQ(packet.Length(), 3u);
  // A packet without data is still a whole header, with a length of zero.
  EXPECT_EQ(CRemotePacket(RP_RUN, std::span<const std::uint8_t>{}).WireBytes().size(), 8u);
}

// Large packets take over the blocks of packets that are gone: each still carries exactly its
// own header and bytes, and a block is never shared with a packet that is still alive.
TEST(RemotePacket, LargePacketsReusingBlocksCarryOnlyTheirOwnBytes) {
  // The term i * 7 repeats every 256 bytes, so i >> 9 adds one every 512 bytes to make a copy
  // shifted by such a block show up. Two seeds that differ give different bytes at every offset.
  const auto pattern = [](std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 9));
    return bytes;
  };
  const auto bytes = [](std::span<const std::uint8_t> data) { return std::vector<std::uint8_t>(data.begin(), data.end()); };
  { const CRemotePacket gone(RP_IMAGE, pattern(1 << 20, 1)); }
  // The sizes lie below and above the 1 MiB packet destroyed just before, and the last case has a
  // header only.
  struct Case {
    std::uint32_t type;
    std::size_t size;
  } cases[] = {{RP_IMAGE, 700 * 1024}, {RP_VIEW_JPEG, (1 << 20) + 3}, {RP_FEATURES, 300 * 1024}, {RP_RUN, 0}};
  // Seed 1 belongs to the destroyed packet. Each case uses two seeds, 2 and 3, then 4 and 5, so
  // bytes left over from an earlier packet can't pass for the new ones.
  std::uint8_t seed = 2;
  for (const Case& c : cases) {
    const auto data = pattern(c.size, seed);
    // This packet stays alive while the next one is built, and it is checked only afterwards, so a
    // block handed out twice would show as overwritten data or as equal addresses.
    const CRemotePacket held(c.type, data);
    const CRemotePacket next(c.type, pattern(c.size, static_cast<std::uint8_t>(seed + 1)));
    seed = static_cast<std::uint8_t>(seed + 2);
    ASSERT_EQ(held.WireBytes().size(), 8 + c.size);
    EXPECT_EQ(platform::LoadLe32(held.WireBytes().data()), c.type);
    EXPECT_EQ(platform::LoadLe32(held.WireBytes().data() + 4), c.size);
    // The comparison sits inside EXPECT_TRUE so that a failure names the size of the case instead
    // of printing the buffers.
    EXPECT_TRUE(bytes(held.Data()) == data) << c.size;
    EXPECT_NE(held.WireBytes().data(), next.WireBytes().data());
  }
}

TEST(RemotePacket, EveryTypeHasTheBoundOfItsForm) {
  struct Row {
    std::uint32_t type;
    std::uint32_t max;
  };
  // These are 64 KiB, 16 MiB and 64 MiB, counted on the data without the header.
  constexpr std::uint32_t kText = 64 * 1024, kList = 16 << 20, kFile = 64 << 20;
  // The small numbers are exact sizes of fixed forms. The bare type 15 and RP_NONE get the text
  // bound.
  const Row rows[] = {
      {RP_LOGOUT, 0},          {RP_KEEPALIVE, 0},        {RP_RUN, 0},
      {RP_SETTINGS_END, 0},    {RP_DRIVE, 4},            {RP_TRY_IT, 4},
      {RP_POSITION, 16},       {RP_BATTERY, 16},         {RP_VIEW_SIZE, 8},
      {RP_FEATURES_REQUEST, 4}, {RP_SPEECH, kText},      {RP_LOG_LINE, kText},
      {RP_SETTING, kText},     {RP_PLAY, kText},         {15, kText},
      {RP_NONE, kText},        {RP_VIEW_RAW, kList},     {RP_OBSTACLE_VIEW_JPEG, kList},
      {RP_DETECTIONS, kList},  {RP_FEATURES, kList},     {RP_BEHAVIORS, kFile},
      {RP_LIBRARY_INDEX, kFile}, {RP_COLOR_SNAPSHOT, kFile}, {RP_IMAGE, kFile},
  };
  for (const Row& row : rows) EXPECT_EQ(MaxPacketLength(row.type), row.max) << "type " << row.type;
  // A fixed form has one exact length, while a text has only an upper bound and so yields no value
  // here.
  EXPECT_EQ(FixedPacketLength(RP_BATTERY), 16u);
  EXPECT_FALSE(FixedPacketLength(RP_SPEECH).has_value());
}

TEST(RemotePacket, PayloadsRoundTripAndShortFormsAreRefused) {
  // The four bytes of this number all differ, so an encoder and a decoder that disagree on their
  // order can't give it back.
  EXPECT_EQ(DecodeU32(EncodeU32(0x01020304)), 0x01020304u);
  EXPECT_EQ(DecodeU32Pair(EncodeU32Pair(160, 120)), (std::pair<std::uint32_t, std::uint32_t>{160, 120}));
  const auto position = DecodePosition(EncodePosition(12.5, -3.25));
  ASSERT_TRUE(position);
  EXPECT_DOUBLE_EQ(position->first, 12.5);
  EXPECT_DOUBLE_EQ(position->second, -3.25);
  const auto battery = EncodeBattery(0.75, true);
  EXPECT_EQ(battery.size(), 16u);
  ASSERT_TRUE(DecodeBattery(battery));
  EXPECT_DOUBLE_EQ(DecodeBattery(battery)->level, 0.75);
  EXPECT_TRUE(DecodeBattery(battery)->charging);

  // Each input below is shorter than its form: 3 bytes for 4, 4 for 8, and 8 for 16 twice. The
  // decoders must return no value rather than read past the end.
  const std::vector<std::uint8_t> three = {1, 2, 3};
  EXPECT_FALSE(DecodeU32(three));
  EXPECT_FALSE(DecodeU32Pair(EncodeU32(1)));
  EXPECT_FALSE(DecodePosition(EncodeU32Pair(1, 2)));
  EXPECT_FALSE(DecodeBattery(EncodeU32Pair(1, 2)));
}

TEST(RemotePacket, TextsCarryTheirNulAndEndAtTheFirstNulOrTheEnd) {
  EXPECT_EQ(EncodeText("hi"), (std::vector<std::uint8_t>{'h', 'i', 0}));
  // The explicit length 3 puts the NUL inside the string; without it the constructor would stop at
  // the NUL and the cut would go untested.
  EXPECT_EQ(EncodeText(std::string("a\0b", 3)), (std::vector<std::uint8_t>{'a', 0}));
  const std::vector<std::uint8_t> noNul = {'a', 'b'};
  EXPECT_EQ(DecodeText(noNul), "ab");
  const std::vector<std::uint8_t> early = {'a', 0, 'b', 0};
  EXPECT_EQ(DecodeText(early), "a");
  EXPECT_EQ(DecodeText({}), "");
}

// A file packet's data with the given header fields and bytes after the name.
std::vector<std::uint8_t> FileData(std::uint32_t size, const std::string& name, std::size_t contents,
                                   bool withNul = true) {
  // The layout is 12 bytes of header words, the name, four zero bytes and the contents, which
  // makes 16 + name + contents in all. The size field is the caller's and need not match the
  // contents.
  std::vector<std::uint8_t> data;
  platform::AppendLe32(data, 0x11223344);
  platform::AppendLe32(data, 0x01D00000);
  platform::AppendLe32(data, size);
  data.insert(data.end(), name.begin(), name.end());
  if (withNul) data.insert(data.end(), 4, 0);
  data.insert(data.end(), contents, 'x');
  return data;
}

TEST(RemoteFilePacket, AFileTravelsWithItsTimeSizeAndName) {
  TempDir dir;
  const std::string path = dir.File("set.rbt");
  WriteFileText(path, "[Behaviors]\nVersion=7\n");
  const timespec times[2] = {{1, 0}, {1, 500}};  // modified 1.0000005 s after 1970
  // Writing the file set its time to now, so the known time must be applied afterwards.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  const auto data = BuildFilePacket("behaviors\\set.rbt", path, true);
  ASSERT_TRUE(data);
  // The 16 fixed bytes include the four zeros after the name; the name has 17 characters and the
  // contents 22 bytes.
  EXPECT_EQ(data->size(), 16 + 17 + 22u);
  const auto header = ParseFileHeader(*data);
  ASSERT_TRUE(header);
  // File times count 100 ns steps from 1601, which is 11644473600 s before 1970. One second and
  // 500 ns after 1970 therefore add 10,000,000 and 5 steps.
  EXPECT_EQ(header->fileTime, (11644473600ULL + 1) * 10'000'000ULL + 5);
  EXPECT_EQ(header->size, 22u);
  EXPECT_EQ(header->name, "behaviors\\set.rbt");
  EXPECT_TRUE(HasWholeContents(*header));

  const std::string copy = dir.File("copy.rbt");
  ASSERT_TRUE(SaveFileContents(*header, copy));
  EXPECT_EQ(ReadFileText(copy), "[Behaviors]\nVersion=7\n");

  // With false the contents are left out but the size field still says 22, so the header parses
  // and saving is refused.
  const auto info = BuildFilePacket("set.rbt", path, false);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size(), 16 + 7u);
  const auto infoHeader = ParseFileHeader(*info);
  ASSERT_TRUE(infoHeader);
  EXPECT_EQ(infoHeader->size, 22u);
  EXPECT_FALSE(SaveFileContents(*infoHeader, dir.File("none")));
  EXPECT_FALSE(BuildFilePacket("missing", dir.File("missing"), true));
  EXPECT_FALSE(BuildFilePacket("dir", dir.Path(), true));
}

// Refusal comes in two stages: ParseFileHeader rejects a broken fixed part or name, and
// SaveFileContents rejects a size that disagrees with the bytes present.
TEST(RemoteFilePacket, MalformedHeadersAreRefusedAndWriteNothing) {
  TempDir dir;
  const std::string target = dir.File("out");
  // The old text makes a refusal that had already truncated or replaced the target visible at the
  // end.
  WriteFileText(target, "old");
  struct Row {
    const char* what;
    std::vector<std::uint8_t> data;
    bool parses;
  };
  // The first row is one byte short of the fixed 16. The second has exactly 16 bytes, 12 of header
  // words and 4 of name, so it passes the length check and fails only for want of a NUL.
  const Row rows[] = {
      {"shorter than the fixed part", std::vector<std::uint8_t>(15, 0), false},
      {"name without NUL", FileData(0, "name", 0, false), false},
      {"contents shorter than the size", FileData(10, "n", 9), true},
      {"contents longer than the size", FileData(10, "n", 11), true},
      // strlen + 16 + size wraps to the packet's length in 32 bits.
      {"size that wraps", FileData(0xFFFFFFF0u, "abcd", 0), true},
  };
  for (const Row& row : rows) {
    const auto header = ParseFileHeader(row.data);
    EXPECT_EQ(header.has_value(), row.parses) << row.what;
    if (header) {
      EXPECT_FALSE(SaveFileContents(*header, target)) << row.what;
    }
  }
  EXPECT_EQ(ReadFileText(target), "old");
}

}  // namespace
}  // namespace orvo::remote
