/*
 * Turns a PNG or JPEG on disk into packed 8-bit RGB rows. LoadRgb picks the decoder from the
 * file's leading bytes, so the extension plays no part. Either decoder reads the header first,
 * passes the declared size through SizeAllowed and only then allocates pixels. Library failures
 * end as nullopt: libpng reports them by return value, libjpeg by a long jump back into LoadJpeg.
 */
#include "image_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace orvo::testsupport {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The side limits alone are not enough: 16384 x 16384 is 2^28 pixels, four times the pixel limit.
// The product is taken in 64 bits, after the sides have been bounded.
bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

std::optional<RgbPixels> LoadPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  if (!SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it; it also makes libpng
  // convert grey or palette pictures to three channels.
  image.format = PNG_FORMAT_RGB;
  RgbPixels out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) return std::nullopt;
  return out;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's default handler ends the process. The cast works because `mgr` is the first member of
// JpegError, so both share an address.
void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

std::optional<RgbPixels> LoadJpeg(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegErrorExit;
  RgbPixels out;
  // Set before the first decoder call, so an error in any later one returns here with 1.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file.get());
  jpeg_read_header(&info, TRUE);
  if (!SizeAllowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

}  // namespace

std::optional<RgbPixels> LoadRgb(const std::string& path) {
  // The scope closes the file before a decoder opens it again; files under four bytes are refused.
  unsigned char magic[4] = {};
  {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic) return std::nullopt;
  }
  if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G') return LoadPng(path);
  if (magic[0] == 0xFF && magic[1] == 0xD8) return LoadJpeg(path);
  return std::nullopt;
}

std::string TestDataPath(const std::string& relative) {
  return std::string(ORVO_TESTDATA_DIR) + "/" + relative;
}

}  // namespace orvo::testsupport
