// Image files on any bytes. Built twice: as image_file through the image file layer (the type
// found from the contents, so BMP and the PNG, JPEG, TIFF and GIF codecs; from memory, from a
// file, and JPEG views from memory), and as image_bmp straight into our own BMP decoder.
//
// Every decode either fails leaving the image empty or gives an image within the size limits;
// a decoded picture written as BMP reads back with the same pixels; reading the bytes from a
// file gives what decoding them from memory gave.
//
// Input: the file's bytes.

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/images/codecs.h"
#include "app/images/image_file.h"
#include "app/images/image_limits.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/tests/temp_dir.h"

namespace {

using orvo::app::CDib24Bitmap;
using orvo::fuzz::Check;

// Larger pictures are decoded but not written back: the round trip would only cost time.
constexpr std::int64_t kLargestRoundTrip = std::int64_t{1} << 20;

orvo::platform::testing::TempDir* g_folder = nullptr;

void CheckDecoded(bool decoded, const CDib24Bitmap& image) {
  if (!decoded) {
    Check(image.IsEmpty(), "a failed decode leaves the image empty");
    return;
  }
  Check(orvo::app::ImageSizeAcceptable(image.Width(), image.Height()),
        "a decoded image is within the size limits");
  if (image.IsEmpty() ||
      static_cast<std::int64_t>(image.Width()) * image.Height() > kLargestRoundTrip) {
    return;
  }
  const std::vector<std::uint8_t> bmp = orvo::app::codecs::EncodeBmp(image);
  CDib24Bitmap again;
  std::string error;
  Check(orvo::app::codecs::DecodeBmp(bmp, again, error), "a decoded image written as BMP reads");
  Check(again == image, "a decoded image written as BMP reads back with the same pixels");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static orvo::platform::testing::TempDir folder;  // removed when the process exits
  g_folder = &folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  CDib24Bitmap image;
  std::string error;
#ifdef ORVO_FUZZ_BMP_ONLY
  CheckDecoded(orvo::app::codecs::DecodeBmp(file, image, error), image);
#else
  const bool decoded = orvo::app::DecodeImage(file, image, error);
  CheckDecoded(decoded, image);

  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    CDib24Bitmap view;
    CheckDecoded(orvo::app::DecodeJpegView(file, view), view);
  }

  // Every fourth input also through a file (the others would mostly repeat the decode).
  if (size % 4 == 0) {
    const std::string path = g_folder->File("image");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CDib24Bitmap loaded;
    const bool read = orvo::app::LoadImageFile(&loaded, path, true, nullptr);
    Check(read == (decoded && !image.IsEmpty()), "a file reads when its bytes decode to a picture");
    if (read) Check(loaded == image, "a file reads as its bytes decode");
  }
#endif
  return 0;
}
