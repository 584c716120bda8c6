// JPEG through libjpeg-turbo's libjpeg interface. The library reports errors through an error
// manager whose exit routine long-jumps back here (never exits the process); warnings are
// silent. Compression writes into memory that the library grows as needed; decompression
// checks the frame size from the header before any pixel memory is allocated.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "app/images/codecs.h"
#include "app/images/image_limits.h"

namespace orvo::app::codecs {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;  // the data ended before the picture did
};

void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings are silent; the one for data that ends early is remembered (the picture would be
// finished in grey, which is a damaged file, not a picture).
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
  }
}

void InstallErrors(ErrorManager& errors, jpeg_error_mgr*& target) {
  target = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  errors.message[0] = '\0';
  errors.truncated = false;
}

struct Decompressor {
  jpeg_decompress_struct info{};
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
  jpeg_compress_struct info{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~Compressor() {
    jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

}  // namespace

bool DecodeJpeg(Bytes file, CDib24Bitmap& out, std::string& error) {
  if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8) {
    error = "not a JPEG file";
    out.Release();
    return false;
  }
  ErrorManager errors;
  Decompressor d;
  std::vector<JSAMPROW> rows;
  InstallErrors(errors, d.info.err);
  if (setjmp(errors.jump)) {
    error = errors.message;
    out.Release();
    return false;
  }
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d.info, TRUE);
  if (d.info.image_width == 0 || d.info.image_height == 0 ||
      !ImageSizeAcceptable(d.info.image_width, d.info.image_height)) {
    error = "JPEG size out of range";
    out.Release();
    return false;
  }
  if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK) {
    error = "CMYK JPEG files are not supported";
    out.Release();
    return false;
  }
  d.info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d.info);
  // An image of the same size keeps its memory (views arrive at one size, frame after frame).
  out.Create(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height));
  rows.resize(d.info.output_height);
  for (int y = 0; y < out.Height(); ++y) rows[static_cast<std::size_t>(y)] = out.TopRow(y);
  while (d.info.output_scanline < d.info.output_height) {
    jpeg_read_scanlines(&d.info, rows.data() + d.info.output_scanline, d.info.output_height - d.info.output_scanline);
  }
  jpeg_finish_decompress(&d.info);
  if (errors.truncated) {
    error = "truncated JPEG file";
    out.Release();
    return false;
  }
  return true;
}

bool EncodeJpeg(const CDib24Bitmap& image, int quality, int smoothing, std::vector<std::uint8_t>& file,
                std::string& error, bool optimize) {
  file.clear();
  if (image.IsEmpty()) {
    error = "empty image";
    return false;
  }
  ErrorManager errors;
  Compressor c;
  std::vector<JSAMPROW> rows;
  InstallErrors(errors, c.info.err);
  if (setjmp(errors.jump)) {
    error = errors.message;
    return false;
  }
  jpeg_create_compress(&c.info);
  jpeg_mem_dest(&c.info, &c.buffer, &c.size);
  c.info.image_width = static_cast<JDIMENSION>(image.Width());
  c.info.image_height = static_cast<JDIMENSION>(image.Height());
  c.info.input_components = 3;
  c.info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  c.info.smoothing_factor = smoothing < 0 ? 0 : smoothing > 100 ? 100 : smoothing;
  c.info.optimize_coding = optimize ? TRUE : FALSE;
  rows.resize(c.info.image_height);
  for (int y = 0; y < image.Height(); ++y) rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(image.TopRow(y));
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    jpeg_write_scanlines(&c.info, rows.data() + c.info.next_scanline, c.info.image_height - c.info.next_scanline);
  }
  jpeg_finish_compress(&c.info);
  file.assign(c.buffer, c.buffer + c.size);
  return true;
}

}  // namespace orvo::app::codecs
