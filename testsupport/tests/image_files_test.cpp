/*
 * Checks the image loader against fixtures in the test-data folder and against damaged copies
 * written to the temporary folder. The size tests patch only the header of a good fixture, through
 * WithDeclaredSize, so that the declared size is what differs from a picture that decodes. The
 * copies are closed before LoadRgb opens them and removed afterwards.
 */
#include "image_files.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace orvo::testsupport {
namespace {

TEST(ImageFilesTest, DecodesPngAndJpegFixtures) {
  struct Case {
    const char* file;
    int width;
    int height;
  };
  const Case cases[] = {
      {"images/box.png", 324, 223},       // 8-bit grey PNG
      {"images/graf1.png", 800, 640},     // RGB PNG
      {"images/aero1.jpg", 640, 480},     // baseline JPEG
      {"images/Blender_Suzanne1.jpg", 640, 480},  // progressive JPEG
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto image = LoadRgb(TestDataPath(c.file));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
  }
}

// CRC-32 of PNG chunks (ISO 3309).
std::uint32_t Crc32(const std::string& bytes) {
  // Bitwise form with the reflected polynomial: `0u - (crc & 1u)` is all ones when the low bit is
  // set and zero otherwise, so the polynomial is applied without a branch.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites `size` bytes in place, highest first: 16385 in four bytes becomes 00 00 40 01. The
// string must already reach at + size.
void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// A fixture whose header claims another size: PNG's IHDR (with its CRC), JPEG's frame header.
std::string WithDeclaredSize(const std::string& file, std::uint32_t width, std::uint32_t height) {
  std::string bytes = ReadBytes(TestDataPath(file));
  // After the 8-byte signature and 4-byte chunk length, the type stands at 12, width at 16 and
  // height at 20. The checksum at 29 covers type and data, 4 + 13 = 17 bytes; left stale, it could
  // get the file refused for damage instead of size.
  if (bytes.compare(12, 4, "IHDR") == 0) {
    PutBigEndian(bytes, 16, width, 4);
    PutBigEndian(bytes, 20, height, 4);
    PutBigEndian(bytes, 29, Crc32(bytes.substr(12, 17)), 4);
    return bytes;
  }
  for (std::size_t at = 2; at + 9 < bytes.size();) {  // JPEG markers up to the frame header
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    // Baseline (C0) and progressive (C2) frame headers share a layout: marker, length and
    // precision take five bytes, then height comes before width, two bytes each.
    if (marker == 0xC0 || marker == 0xC2) {
      PutBigEndian(bytes, at + 5, height, 2);
      PutBigEndian(bytes, at + 7, width, 2);
      return bytes;
    }
    // A segment's length counts its own two bytes but not the two of the marker, hence the extra
    // 2.
    at += 2 + ((static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
  }
  ADD_FAILURE() << "no size in " << file;
  return bytes;
}

// A few bytes may declare a huge picture: it is refused before any pixel is allocated.
TEST(ImageFilesTest, HugeDeclaredSizesAreRefusedBeforeDecoding) {
  struct Case {
    const char* file;
    std::uint32_t width, height;
  };
  // The cases reach different limits: 16385 x 1 breaks only the side limit, while 9000 x 9000 has
  // allowed sides but 81,000,000 pixels, above 67,108,864.
  const Case cases[] = {
      {"images/box.png", 100000, 100000},
      {"images/box.png", 16385, 1},
      {"images/graf1.png", 10000, 10000},
      {"images/aero1.jpg", 65000, 65000},
      {"images/Blender_Suzanne1.jpg", 65000, 65000},
      {"images/aero1.jpg", 9000, 9000},
  };
  // The process id keeps test runs going on at the same time from sharing the file.
  const std::string path = ::testing::TempDir() + "huge-" + std::to_string(::getpid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    {
      std::ofstream out(path, std::ios::binary);
      out << WithDeclaredSize(c.file, c.width, c.height);
    }
    EXPECT_FALSE(LoadRgb(path).has_value());
  }
  std::remove(path.c_str());
}

TEST(ImageFilesTest, GreyPngHasEqualChannels) {
  const auto image = LoadRgb(TestDataPath("images/box.png"));
  ASSERT_TRUE(image.has_value());
  for (size_t i = 0; i < image->rgb.size(); i += 3) {
    ASSERT_EQ(image->rgb[i], image->rgb[i + 1]);
    ASSERT_EQ(image->rgb[i], image->rgb[i + 2]);
  }
}

TEST(ImageFilesTest, MissingOrDamagedFilesGiveNothing) {
  EXPECT_FALSE(LoadRgb(TestDataPath("images/no-such-file.png")).has_value());

  const std::string truncated = testing::TempDir() + "/truncated.jpg";
  {
    std::ifstream in(TestDataPath("images/aero1.jpg"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(truncated, std::ios::binary);
    // The first 200 bytes keep the JPEG signature, so the refusal has to come from LoadJpeg and
    // not from the signature check.
    out.write(bytes.data(), 200);
  }
  EXPECT_FALSE(LoadRgb(truncated).has_value());
  std::remove(truncated.c_str());
}

}  // namespace
}  // namespace orvo::testsupport
