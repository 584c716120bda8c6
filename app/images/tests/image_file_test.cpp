// The image file layer against Pillow (the oracle writes fixtures of every kind and the pixels
// it decodes from them) and against libjpeg-turbo's cjpeg for the JPEG encoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/images/image_file.h"
#include "app/tests/scripted_prompts.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadFileText;
using platform::testing::TempDir;

constexpr const char* kPython = "/usr/bin/python3";

// The tests append a verb and its paths: "make" with a folder, or "decode" with an input and an
// output file.
std::string Oracle() { return std::string(kPython) + " " + PILLOW_ORACLE; }

// The result is the raw status from std::system, so callers compare it only with 0, which means
// success.
int RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A .rgb file ("w h\n" then RGB top row first) as a bottom-up BGR image.
CDib24Bitmap ReadRgb(const std::string& path) {
  const std::string text = ReadFileText(path);
  int width = 0, height = 0;
  const std::size_t eol = text.find('\n');
  std::sscanf(text.c_str(), "%d %d", &width, &height);
  CDib24Bitmap image(width, height);
  // The pixels start right after the header's newline and have no row padding, so `rgb` runs on
  // from row to row while `row` is fetched anew for each padded bitmap row.
  const char* rgb = text.data() + eol + 1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.TopRow(y);
    for (int x = 0; x < width; ++x, rgb += 3) {
      row[3 * x] = static_cast<std::uint8_t>(rgb[2]);
      row[3 * x + 1] = static_cast<std::uint8_t>(rgb[1]);
      row[3 * x + 2] = static_cast<std::uint8_t>(rgb[0]);
    }
  }
  return image;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before a test loads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The fixtures are made once for the suite and shared through `s_dir`. Tests that produce files
// work in a TempDir of their own, because anything added to the shared folder would turn up in
// Fixtures and lack its expected pixels.
class ImageFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    ASSERT_EQ(RunQuietly(Oracle() + " make " + s_dir->Path()), 0) << "Pillow oracle failed";
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // Each fixture has a companion of the same name plus ".rgb" with the expected pixels, which is
  // skipped here. Directory order is unspecified, so sorting keeps the test order stable.
  static std::vector<std::string> Fixtures() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(s_dir->Path())) {
      if (entry.path().extension() != ".rgb") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  static CDib24Bitmap Base() { return ReadRgb(s_dir->File("rgb24.bmp.rgb")); }

  static TempDir* s_dir;
};
TempDir* ImageFileTest::s_dir = nullptr;

TEST_F(ImageFileTest, EveryKindDecodesToPillowsPixels) {
  const auto files = Fixtures();
  // Without a lower bound, an empty folder would let the loop below pass without checking a
  // picture.
  ASSERT_GE(files.size(), 25u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CDib24Bitmap image;
    ASSERT_TRUE(LoadImageFile(&image, file, true, nullptr));
    const CDib24Bitmap expected = ReadRgb(file + ".rgb");
    // The sizes are compared first and fatally, so a wrong size is reported as such and not as a
    // plain pixel mismatch.
    ASSERT_EQ(image.Width(), expected.Width());
    ASSERT_EQ(image.Height(), expected.Height());
    EXPECT_TRUE(image == expected);
  }
}

TEST_F(ImageFileTest, TruncatedAndDamagedFilesAreRefusedCleanly) {
  TempDir work;
  const std::string damaged = work.File("damaged");
  for (const std::string& file : Fixtures()) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    // (The first page of the two-page TIFF lies wholly in the file's first half.)
    const bool firstPageWhole = file.ends_with("pages.tif");
    // Nothing at all, less than a signature and some header, a little more, and half the file.
    // Each cut must be refused and leave the bitmap empty.
    for (std::size_t keep : {std::size_t{0}, std::size_t{6}, std::size_t{20}, bytes.size() / 2}) {
      if (firstPageWhole && keep == bytes.size() / 2) continue;
      WriteBytes(damaged, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)});
      CDib24Bitmap image;
      EXPECT_FALSE(LoadImageFile(&image, damaged, true, nullptr)) << "kept " << keep << " bytes";
      EXPECT_TRUE(image.IsEmpty());
    }
    // Damage inside the file: any answer is acceptable, as long as it comes back safely.
    for (std::size_t at = 8; at < bytes.size(); at += bytes.size() / 9 + 1) {
      std::vector<std::uint8_t> corrupt = bytes;
      // XOR with a non-zero value changes each byte it touches, so the damage is real whatever was
      // there before. The bound keeps the last group inside the file.
      for (std::size_t i = at; i < std::min(at + 4, corrupt.size()); ++i) corrupt[i] ^= 0xA5;
      WriteBytes(damaged, corrupt);
      CDib24Bitmap image;
      if (LoadImageFile(&image, damaged, true, nullptr)) {
        // A decoder may accept the damage, but success must still mean that there are pixels.
        EXPECT_GT(image.Size(), 0);
      }
    }
  }
}

TEST_F(ImageFileTest, HugeDeclaredSizesAreRefusedBeforeAllocation) {
  TempDir work;
  const std::string file = work.File("huge");
  std::vector<std::uint8_t> bmp = ReadBytes(s_dir->File("rgb24.bmp"));
  // Bytes 18 to 21 hold the BMP width, low byte first, so these make 0x0FFFFFFF.
  bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0xFF, bmp[21] = 0x0F;  // width 268 million
  WriteBytes(file, bmp);
  CDib24Bitmap image;
  EXPECT_FALSE(LoadImageFile(&image, file, true, nullptr));

  // The JPEG frame header (SOF) claims 65000 x 65000.
  std::vector<std::uint8_t> jpeg = ReadBytes(s_dir->File("rgb.jpg"));
  // After the two marker bytes come a 2-byte length and 1 byte of precision, so height sits at i +
  // 5 and width at i + 7, high byte first. 0xFDE8 is 65000. The loop bound keeps i + 8 inside the
  // file.
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) {
      jpeg[i + 5] = 0xFD, jpeg[i + 6] = 0xE8, jpeg[i + 7] = 0xFD, jpeg[i + 8] = 0xE8;
      break;
    }
  }
  WriteBytes(file, jpeg);
  EXPECT_FALSE(LoadImageFile(&image, file, true, nullptr));
}

TEST_F(ImageFileTest, WrittenBmpPngAndTiffReadBackBitExactInPillow) {
  TempDir work;
  const CDib24Bitmap base = Base();
  // These three formats lose nothing, so an exact match can be asked for; JPEG has a test of its
  // own. Reading the file with Pillow as well as with our loader keeps a mistake shared by our
  // writer and reader from cancelling out.
  for (int format : {kImageBmp, kImagePng, kImageTiff}) {
    const std::string file = work.File("out" + GetImageFileExtension(format));
    SCOPED_TRACE(file);
    ASSERT_TRUE(SaveImageFile(base, format, file, 75, 0, true, nullptr));
    ASSERT_EQ(RunQuietly(Oracle() + " decode " + file + " " + file + ".rgb"), 0);
    EXPECT_TRUE(ReadRgb(file + ".rgb") == base);
    CDib24Bitmap back;
    ASSERT_TRUE(LoadImageFile(&back, file, true, nullptr));
    EXPECT_TRUE(back == base);
  }
}

TEST_F(ImageFileTest, JpegIsByteIdenticalToCjpeg) {
  TempDir work;
  const CDib24Bitmap base = Base();
  // The same picture as a PPM, top row first, RGB.
  std::string ppm = "P6\n" + std::to_string(base.Width()) + " " + std::to_string(base.Height()) + "\n255\n";
  for (int y = 0; y < base.Height(); ++y) {
    const std::uint8_t* row = base.TopRow(y);
    for (int x = 0; x < base.Width(); ++x) {
      // The bitmap stores blue first, so the bytes are taken in reverse. Only 3 * Width() bytes of
      // a row are copied, because a PPM has no row padding.
      ppm += static_cast<char>(row[3 * x + 2]);
      ppm += static_cast<char>(row[3 * x + 1]);
      ppm += static_cast<char>(row[3 * x]);
    }
  }
  platform::testing::WriteFileText(work.File("in.ppm"), ppm);
  struct Case {
    int quality;
    int smoothing;
  };
  // Covers no smoothing as well as two strengths of it, at three different qualities.
  for (const Case c : {Case{75, 0}, Case{90, 20}, Case{40, 5}}) {
    SCOPED_TRACE(c.quality);
    const std::string ours = work.File("ours.jpg");
    const std::string theirs = work.File("cjpeg.jpg");
    ASSERT_TRUE(SaveImageFile(base, kImageJpeg, ours, c.quality, c.smoothing, true, nullptr));
    // Byte equality holds only when both encoders get the same settings, so quality and smoothing
    // are passed on and -optimize asks for computed Huffman tables.
    ASSERT_EQ(RunQuietly("cjpeg -quality " + std::to_string(c.quality) + " -smooth " + std::to_string(c.smoothing) +
                  " -optimize -outfile " + theirs + " " + work.File("in.ppm")),
              0);
    EXPECT_TRUE(ReadBytes(ours) == ReadBytes(theirs));
  }
}

TEST_F(ImageFileTest, FailuresShowTheirMessageUnlessQuiet) {
  testing::ScriptedPrompts prompts;
  CDib24Bitmap image;
  EXPECT_FALSE(LoadImageFile(&image, "/nonexistent/a.bmp", false, &prompts));
  EXPECT_FALSE(LoadImageFile(&image, "/nonexistent/b.bmp", true, &prompts));
  EXPECT_FALSE(SaveImageFile(Base(), kImagePng, "/nonexistent/c.png", 75, 0, false, &prompts));
  EXPECT_FALSE(SaveImageFile(CDib24Bitmap(), kImagePng, s_dir->File("empty.png"), 75, 0, true, &prompts));
  // Four calls fail but only two texts are expected, in call order: the missing b.bmp and the
  // empty picture were handled with the quiet flag set.
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Could not read image file /nonexistent/a.bmp.",
                                                       "Could not write image file /nonexistent/c.png."}));
}

// A BMP of `width` x `height` with a grey palette of 16 entries and the given pixel bytes.
std::vector<std::uint8_t> RleBmp(int width, int height, int bits, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> file = {'B', 'M'};
  // Appends to `file` by reference, low byte first, so the order of the calls below is the order
  // of the header fields.
  auto le32 = [&file](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // File header, information header and 16 palette entries of 4 bytes: the pixel data starts at
  // byte 118.
  const std::uint32_t offset = 14 + 40 + 16 * 4;
  le32(offset + static_cast<std::uint32_t>(data.size()));
  le32(0);
  le32(offset);
  le32(40);
  le32(static_cast<std::uint32_t>(width));
  le32(static_cast<std::uint32_t>(height));
  // Two 16-bit fields written as one word: for 8 bits it is 0x00080001, which puts the 1 first in
  // the file.
  le32(1 | static_cast<std::uint32_t>(bits) << 16);  // planes, bit count
  // The compression field: 1 is run-length coding for 8-bit pixels, 2 the one for 4-bit pixels.
  le32(bits == 8 ? 1 : 2);
  le32(static_cast<std::uint32_t>(data.size()));
  le32(0);
  le32(0);
  le32(16);
  le32(0);
  // Entry i has blue, green and red all equal to 16 * i, so entry 5 is 0x50 in each. Indices
  // divides by 16 to get the index back.
  for (int i = 0; i < 16; ++i) le32(static_cast<std::uint32_t>(i * 0x101010));
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Palette index of each pixel (grey level / 16), rows from the bottom.
std::vector<int> Indices(const CDib24Bitmap& image) {
  std::vector<int> indices;
  // TopRow counts from the top, so the loop runs downwards to list the bottom row first, as a BMP
  // stores it.
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) indices.push_back(image.TopRow(y)[3 * x] / 16);
  }
  return indices;
}

TEST(BmpRunLength, MovesAndOddLiteralRuns) {
  CDib24Bitmap image;
  std::string error;
  // 8 bits, 4 x 3: move 2 right and 1 up, a run of 2, end of line, a literal run of 3.
  const auto rle8 = RleBmp(4, 3, 8, {0, 2, 2, 1, 2, 5, 0, 0, 0, 3, 7, 8, 9, 0, 0, 1});
  ASSERT_TRUE(DecodeImage(rle8, image, error)) << error;
  // The move skips the whole bottom row and two pixels of the next, which stay 0, and the run puts
  // 5, 5 after them. The literal 7, 8, 9 fills the top row up to its last pixel; the 0 byte behind
  // it is padding to an even count, not a pixel.
  EXPECT_EQ(Indices(image), (std::vector<int>{0, 0, 0, 0, 0, 0, 5, 5, 7, 8, 9, 0}));
  // 4 bits, 5 x 1: a literal run of 3 (padded to a word), then a run of 2 alternating.
  const auto rle4 = RleBmp(5, 1, 4, {0, 3, 0x12, 0x30, 2, 0x45, 0, 1});
  ASSERT_TRUE(DecodeImage(rle4, image, error)) << error;
  // The literal takes the half-bytes 1, 2, 3 from 0x12 0x30 and ignores the last one. The run of 2
  // then alternates the halves of 0x45, giving 4 and 5.
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 2, 3, 4, 5}));
}

// A bit-field BMP whose information header (41 to 51 bytes) ends before the three masks do, in
// a file that ends with the header: the masks are not read past the end.
TEST(BmpBitFields, MasksBeyondTheEndOfAShortFileAreRefused) {
  // The masks take bytes 54 to 65, so a file needs 66 bytes to hold them. These headers give files
  // of 55, 58 and 65 bytes; the last is a single byte short.
  for (const std::uint32_t infoSize : {41u, 44u, 51u}) {
    std::vector<std::uint8_t> file = {'B', 'M'};
    file.resize(14 + infoSize);
    // One byte is enough for the offset, as the largest of these files has 65 bytes.
    file[10] = static_cast<std::uint8_t>(file.size());  // the pixels' offset
    file[14] = static_cast<std::uint8_t>(infoSize);
    file[18] = 2;   // width
    file[22] = 2;   // height
    file[26] = 1;   // planes
    file[28] = 16;  // bits per pixel
    file[30] = 3;   // bit fields
    CDib24Bitmap image;
    std::string error;
    EXPECT_FALSE(DecodeImage(file, image, error)) << infoSize;
    EXPECT_EQ(error, "bad BMP masks") << infoSize;
  }
}

TEST(ImageFileExtension, ByFormat) {
  EXPECT_EQ(GetImageFileExtension(0), ".bmp");
  EXPECT_EQ(GetImageFileExtension(1), ".tif");
  EXPECT_EQ(GetImageFileExtension(2), ".png");
  EXPECT_EQ(GetImageFileExtension(3), ".jpg");
  EXPECT_EQ(GetImageFileExtension(4), "");
}

TEST(JpegView, TinyViewsRoundTripAndDamageIsRefused) {
  for (int side : {1, 2, 8}) {
    CDib24Bitmap view(side, side);
    for (int i = 0; i < view.Size(); ++i) view.Bits()[i] = static_cast<std::uint8_t>(i * 31);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpegView(view, 100, 0, jpeg));
    EXPECT_GT(jpeg.size(), std::size_t(6 * side * side));  // more than the fixed guess would hold
    CDib24Bitmap back;
    ASSERT_TRUE(DecodeJpegView(jpeg, back));
    EXPECT_EQ(back.Width(), side);
    // Half of a valid stream must be refused, even for a view of a single pixel.
    jpeg.resize(jpeg.size() / 2);
    EXPECT_FALSE(DecodeJpegView(jpeg, back));
  }
  std::vector<std::uint8_t> jpeg;
  EXPECT_FALSE(EncodeJpegView(CDib24Bitmap(), 75, 0, jpeg));
}

}  // namespace
}  // namespace orvo::app
