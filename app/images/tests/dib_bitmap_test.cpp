/*
 * Checks the memory layout of the 24-bit and 16-bit bitmaps and the packet form in which a 24-bit
 * bitmap travels. Patterned supplies pictures with recognisable bytes, which are sent into a
 * recording sink and parsed back from the packet it captured. Header builds payloads by hand for
 * the refusal cases. Those cases rest on one rule: a payload whose size does not fit its header is
 * rejected, and the picture, name and tag passed in keep their old values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/images/dib16_bitmap.h"
#include "app/images/dib24_bitmap.h"
#include "app/tests/recording_packet_sink.h"
#include "platform/little_endian.h"

namespace orvo::app {
namespace {

using platform::AppendLe32;

// Fills the padding bytes as well as the pixels: 3, 10, 17 and so on, modulo 256.
CDib24Bitmap Patterned(int width, int height) {
  CDib24Bitmap image(width, height);
  for (int i = 0; i < image.Size(); ++i) image.Bits()[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

// 161 pixels take 483 bytes and are padded to 484. Three 16-bit pixels take 6 bytes and are padded
// to 8, so two rows make 16.
TEST(DibBitmap, RowsArePaddedToFourBytes) {
  const CDib24Bitmap wide(161, 1);
  EXPECT_EQ(wide.RowBytes(), 484);
  EXPECT_EQ(wide.Size(), 484);
  const CDib16Bitmap view(3, 2);
  EXPECT_EQ(view.RowBytes(), 8);
  EXPECT_EQ(view.Size(), 16);
}

TEST(DibBitmap, CreateAtTheSameSizeOnlyClears) {
  CDib24Bitmap image = Patterned(5, 4);
  // The old address is kept to show that the block is reused, while the comparison with a fresh
  // bitmap shows that the pattern is gone.
  const std::uint8_t* memory = image.Bits();
  ASSERT_TRUE(image.Create(5, 4));
  EXPECT_EQ(image.Bits(), memory);
  EXPECT_EQ(image, CDib24Bitmap(5, 4));
}

TEST(DibBitmap, EmptyAndOversizedImagesHaveNoPixels) {
  CDib24Bitmap image(0, 7);
  EXPECT_EQ(image.Bits(), nullptr);
  EXPECT_EQ(image.Size(), 0);
  EXPECT_FALSE(image.Create(100000, 100000));
  EXPECT_EQ(image.Bits(), nullptr);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_FALSE(image.Create(-1, 5));
  image = Patterned(3, 3);
  image.Release();
  EXPECT_EQ(image.Bits(), nullptr);
  EXPECT_EQ(image.Height(), 0);
}

TEST(DibPayload, TaggedRoundTrip) {
  const CDib24Bitmap image = Patterned(161, 1);
  testing::RecordingPacketSink sink;
  ASSERT_TRUE(image.SendTagged(sink, 30, 5));
  ASSERT_EQ(sink.packets.size(), 1u);
  EXPECT_EQ(sink.packets[0].type, 30u);
  // 484 bytes of padded pixels after a 12-byte header of tag, width and height.
  EXPECT_EQ(sink.packets[0].data.size(), 496u);
  CDib24Bitmap back;
  std::uint32_t tag = 0;
  ASSERT_TRUE(back.ParseTagged(sink.packets[0].View(), &tag));
  EXPECT_EQ(tag, 5u);
  EXPECT_EQ(back, image);
}

TEST(DibPayload, NamedRoundTrip) {
  const CDib24Bitmap image = Patterned(6, 3);
  testing::RecordingPacketSink sink;
  ASSERT_TRUE(image.SendNamed(sink, 31, "cup"));
  CDib24Bitmap back;
  std::string name;
  ASSERT_TRUE(back.ParseNamed(sink.packets[0].View(), &name));
  EXPECT_EQ(name, "cup");
  EXPECT_EQ(back, image);
  sink.down = true;
  EXPECT_FALSE(image.SendNamed(sink, 31, "cup"));
  sink.down = false;
  EXPECT_FALSE(CDib24Bitmap().SendNamed(sink, 31, "none"));
  EXPECT_FALSE(CDib24Bitmap(0, 5).SendTagged(sink, 30, 0));
  // The sink that was down and the two empty pictures added nothing, so only the first packet is
  // there.
  EXPECT_EQ(sink.packets.size(), 1u);
}

TEST(DibPayload, ZeroSizeParsesAsEmpty) {
  std::vector<std::uint8_t> data;
  AppendLe32(data, 9);
  AppendLe32(data, 0);
  AppendLe32(data, 0);
  CDib24Bitmap image = Patterned(2, 2);
  // The tag pointer may be null when the caller does not want the tag.
  ASSERT_TRUE(image.ParseTagged({1, data}, nullptr));
  EXPECT_EQ(image.Bits(), nullptr);
}

// Three little-endian words, then `pixels` filler bytes. For a tagged payload the words are tag,
// width and height, so a 2 x 2 picture needs 16 filler bytes: two rows of 6, each padded to 8.
std::vector<std::uint8_t> Header(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::size_t pixels) {
  std::vector<std::uint8_t> data;
  AppendLe32(data, a);
  AppendLe32(data, b);
  AppendLe32(data, c);
  data.resize(data.size() + pixels, 0x55);
  return data;
}

struct Malformed {
  const char* what;
  bool named;
  std::vector<std::uint8_t> data;
};

TEST(DibPayload, MalformedPayloadsAreRefusedAndLeaveTheImage) {
  std::vector<std::uint8_t> noNul(20, 'a');
  // The name "a" with its NUL, then only 7 bytes where width and height need 8.
  std::vector<std::uint8_t> shortAfterName = {'a', 0, 1, 0, 0, 0, 1, 0, 0};
  std::vector<std::uint8_t> namedHuge = {'a', 0};
  for (std::uint8_t b : Header(0xFFFFFFFF, 0xFFFFFFFF, 0, 0)) namedHuge.push_back(b);
  // Drops the third word, so that just an all-ones width and height follow the name.
  namedHuge.resize(namedHuge.size() - 4);
  const std::vector<Malformed> cases = {
      {"shorter than the header", false, std::vector<std::uint8_t>(11, 0)},
      {"one pixel byte missing", false, Header(0, 2, 2, 15)},
      {"one pixel byte extra", false, Header(0, 2, 2, 17)},
      {"unpadded rows", false, Header(0, 3, 1, 9)},
      {"width times height overflows 32 bits", false, Header(0, 0x10000, 0x10000, 0)},
      {"size beyond the limit with matching bytes claimed", false, Header(0, 0x40000000, 4, 16)},
      {"empty", true, {}},
      {"name without its NUL", true, noNul},
      {"fewer than 8 bytes after the name", true, shortAfterName},
      {"huge size after a name", true, namedHuge},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.what);
    CDib24Bitmap image = Patterned(2, 2);
    // The copy, the name and the tag hold known values beforehand, so a parser that stores
    // anything before it has checked the whole payload is caught.
    const CDib24Bitmap before = image;
    std::string name = "kept";
    std::uint32_t tag = 77;
    const bool parsed = c.named ? image.ParseNamed({1, c.data}, &name) : image.ParseTagged({1, c.data}, &tag);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(image, before);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(tag, 77u);
  }
}

}  // namespace
}  // namespace orvo::app
