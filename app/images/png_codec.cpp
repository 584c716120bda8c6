// PNG through libpng. The library reports errors by a long jump back into the function that
// set it up; nothing with a destructor is created between that point and the jump, so a jump
// leaves no object half-made. Palette, grey, 16-bit and alpha pictures are all turned into
// 8-bit BGR (16-bit samples keep their high byte, alpha is dropped).

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "app/images/codecs.h"
#include "app/images/image_limits.h"

namespace orvo::app::codecs {
namespace {

// One object serves the library twice: as the I/O pointer for ReadFromMemory and as the error
// pointer for OnError. DecodePng keeps it on its stack for the whole decode, so both callbacks
// always find it.
struct ReadState {
  Bytes file;
  std::size_t at = 0;
  char message[128] = {};
};

// libpng expects exactly `length` bytes or an error, since a read callback has no way to report a
// short count. `at` grows only after the check, so it never passes the file size and the
// subtraction cannot wrap.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (length > state->file.size() - state->at) png_error(png, "truncated PNG file");
  std::memcpy(out, state->file.data() + state->at, length);
  state->at += length;
}

// Must not return, because libpng relies on an error handler leaving by a jump. The copy stops at
// 127 bytes and the buffer starts zeroed, so a longer message is cut but stays terminated.
void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::strncpy(state->message, message, sizeof state->message - 1);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Frees the library's structures on every return from DecodePng, including the one after a jump.
// `info` may still be null when its creation failed, so it is passed only when it exists.
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

}  // namespace

bool DecodePng(Bytes file, CDib24Bitmap& out, std::string& error) {
  out.Release();
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  ReadState state{file};
  ReadStructs structs;
  std::vector<png_bytep> rows;
  structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (structs.png == nullptr || (structs.info = png_create_info_struct(structs.png)) == nullptr) {
    error = "out of memory";
    return false;
  }
  // Returns a second time, with 1, when OnError jumps. `state`, `structs` and `rows` are built
  // above this point, so they are still alive here and are destroyed by the ordinary return.
  if (setjmp(png_jmpbuf(structs.png))) {
    error = state.message;
    out.Release();
    return false;
  }
  png_set_read_fn(structs.png, &state, ReadFromMemory);
  png_read_info(structs.png, structs.info);
  const png_uint_32 width = png_get_image_width(structs.png, structs.info);
  const png_uint_32 height = png_get_image_height(structs.png, structs.info);
  if (!ImageSizeAcceptable(width, height) || width == 0 || height == 0) {
    error = "PNG size out of range";
    return false;
  }
  const int colorType = png_get_color_type(structs.png, structs.info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(structs.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand_gray_1_2_4_to_8(structs.png);
    png_set_gray_to_rgb(structs.png);
  }
  png_set_strip_16(structs.png);
  png_set_strip_alpha(structs.png);
  png_set_bgr(structs.png);
  // Has to come before the update call, so that the row setup allows for the passes of an
  // interlaced picture.
  png_set_interlace_handling(structs.png);
  // From here on the row size describes the converted pixels, not those stored in the file.
  png_read_update_info(structs.png, structs.info);
  // Each row must be exactly 3 bytes per pixel, for example 483 for a width of 161. The bitmap's
  // own rows are padded to 484, so the library writes inside them.
  if (png_get_rowbytes(structs.png, structs.info) != 3 * std::size_t{width}) png_error(structs.png, "unexpected PNG layout");
  out.Create(static_cast<int>(width), static_cast<int>(height));
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.TopRow(static_cast<int>(y));
  png_read_image(structs.png, rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels still fails through OnError and
  // leaves `out` released.
  png_read_end(structs.png, nullptr);
  return true;
}

bool EncodePng(const CDib24Bitmap& image, std::vector<std::uint8_t>& file, std::string& error) {
  file.clear();
  if (image.IsEmpty()) {
    error = "empty image";
    return false;
  }
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  header.width = static_cast<png_uint_32>(image.Width());
  header.height = static_cast<png_uint_32>(image.Height());
  header.format = PNG_FORMAT_BGR;
  // A negative row stride: the rows are stored bottom-up.
  const png_int_32 stride = -image.RowBytes();
  // The first call gets no buffer and only reports the size needed; the second writes into a
  // buffer of that size.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&header, nullptr, &size, 0, image.Bits(), stride, nullptr)) {
    error = header.message;
    return false;
  }
  file.resize(size);
  if (!png_image_write_to_memory(&header, file.data(), &size, 0, image.Bits(), stride, nullptr)) {
    error = header.message;
    file.clear();
    return false;
  }
  // The second call stores the number of bytes it really wrote in `size`, so the vector is fitted
  // to it.
  file.resize(size);
  return true;
}

}  // namespace orvo::app::codecs
