#include "image_files.h"

#include <cstdio>
#include <fstream>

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
    out.write(bytes.data(), 200);
  }
  EXPECT_FALSE(LoadRgb(truncated).has_value());
  std::remove(truncated.c_str());
}

}  // namespace
}  // namespace orvo::testsupport
