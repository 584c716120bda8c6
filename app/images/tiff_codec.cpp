// TIFF through libtiff, reading and writing in memory through the library's client procedures.
// Reading takes the first directory (page) and lets the library's RGBA reader turn any layout
// it knows (palette, grey, planar, tiled, compressed) into 8-bit RGBA; alpha is dropped.
// 16-bit grey and RGB strips are read row by row instead and keep each sample's high byte, as
// 16-bit PNG files do. Writing stores 8-bit RGB, LZW-compressed. The library's error and warning handlers
// are silenced: a failure comes back as a return value.

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app/images/codecs.h"
#include "app/images/image_limits.h"

namespace orvo::app::codecs {
namespace {

// A file in memory: read from `data`, or written into `grown`.
struct MemoryFile {
  // Used only while `grown` is null; a set `grown` marks the file as one being written.
  Bytes data;
  std::vector<std::uint8_t>* grown = nullptr;
  // Shared by Read, Write and Seek. It may lie past the end after a seek, which Read and Write
  // each handle.
  toff_t at = 0;

  toff_t Size() const { return grown != nullptr ? grown->size() : data.size(); }
};

// Returns a short count near the end and 0 at or past it. With 10 bytes and `at` at 8, a request
// for 4 copies 2. The test against the size comes first, so the subtraction below cannot wrap.
tmsize_t Read(thandle_t handle, void* buffer, tmsize_t length) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (file->grown != nullptr || length < 0 || file->at >= file->data.size()) return 0;
  const tmsize_t n = std::min<tmsize_t>(length, static_cast<tmsize_t>(file->data.size() - file->at));
  std::memcpy(buffer, file->data.data() + file->at, static_cast<std::size_t>(n));
  file->at += static_cast<toff_t>(n);
  return n;
}

// Overwrites in place and grows the vector only when the write ends beyond it. With 100 bytes
// stored, writing 4 at position 4 leaves the size at 100, which matters because libtiff goes back
// to patch offsets it wrote earlier. A gap left by a seek past the end is filled with zeros by
// resize.
tmsize_t Write(thandle_t handle, void* buffer, tmsize_t length) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (file->grown == nullptr || length < 0) return 0;
  const std::size_t end = file->at + static_cast<std::size_t>(length);
  if (end > file->grown->size()) file->grown->resize(end);
  std::memcpy(file->grown->data() + file->at, buffer, static_cast<std::size_t>(length));
  file->at = end;
  return length;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(file->at);
  if (whence == SEEK_END) base = static_cast<std::int64_t>(file->Size());
  // toff_t is unsigned, so a backward move arrives as a huge number. The signed cast restores it:
  // from position 10, an offset of -4 gives 6. A target before the start is refused and `at` stays
  // where it was.
  const std::int64_t target = base + static_cast<std::int64_t>(offset);
  if (target < 0) return static_cast<toff_t>(-1);
  file->at = static_cast<toff_t>(target);
  return file->at;
}

// Nothing to close: the bytes belong to the caller of DecodeTiff or EncodeTiff.
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->Size(); }
// Returning 0 tells the library that mapping is not available, so it goes through Read.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

// The handlers are global to the process, so they are set once, and call_once covers decoders that
// start on several threads.
void SilenceLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// Closes the file on every way out. The library keeps the address of the MemoryFile and may still
// use it while closing, so the MemoryFile must be declared before the handle.
struct TiffHandle {
  TIFF* tiff = nullptr;
  ~TiffHandle() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

TIFF* Open(MemoryFile& file, const char* mode) {
  SilenceLibrary();
  return TIFFClientOpen("memory", mode, &file, Read, Write, Seek, Close, Size, Map, Unmap);
}

// 16-bit grey or RGB samples in strips, chunky: each row's high bytes. False when the file
// has another layout (the RGBA reader takes it) or a row cannot be read.
bool IsPlain16Bit(TIFF* tiff) {
  std::uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  // The defaulted getter fills in the standard's value when a tag is absent. Photometric has no
  // such default, so a file without it is left to the RGBA reader.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
  const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
  return bits == 16 && (grey || rgb) && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff);
}

// `out` must already have the picture's size, since the loops take their bounds from it. On
// failure it may be partly filled, and DecodeTiff releases it.
bool Read16Bit(TIFF* tiff, CDib24Bitmap& out, std::string& error) {
  std::uint16_t samples = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const tmsize_t lineSize = TIFFScanlineSize(tiff);
  // Keeps the loop below inside `line`: an RGB row of 100 pixels needs 600 bytes.
  if (lineSize < static_cast<tmsize_t>(2) * samples * out.Width()) {
    error = "bad TIFF row size";
    return false;
  }
  std::vector<std::uint8_t> line(static_cast<std::size_t>(lineSize));
  for (int y = 0; y < out.Height(); ++y) {
    if (TIFFReadScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) != 1) {
      error = "damaged TIFF file";
      return false;
    }
    std::uint8_t* dst = out.TopRow(y);
    const auto* src = reinterpret_cast<const std::uint16_t*>(line.data());  // host order
    for (int x = 0; x < out.Width(); ++x, dst += 3, src += samples) {
      // Shifting keeps the high byte, so 0xABCD becomes 0xAB. A grey sample is then repeated in
      // all three channels.
      const int r = src[0] >> 8;
      dst[2] = static_cast<std::uint8_t>(r);
      dst[1] = static_cast<std::uint8_t>(samples == 3 ? src[1] >> 8 : r);
      dst[0] = static_cast<std::uint8_t>(samples == 3 ? src[2] >> 8 : r);
    }
  }
  return true;
}

}  // namespace

bool DecodeTiff(Bytes bytes, CDib24Bitmap& out, std::string& error) {
  out.Release();
  MemoryFile file{bytes};
  TiffHandle handle{Open(file, "rm")};
  if (handle.tiff == nullptr) {
    error = "not a readable TIFF file";
    return false;
  }
  // Both start at 0, so a file without a size tag is refused by the range check below.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TIFFGetField(handle.tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(handle.tiff, TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0 || !ImageSizeAcceptable(width, height)) {
    error = "TIFF size out of range";
    return false;
  }
  if (IsPlain16Bit(handle.tiff)) {
    out.Create(static_cast<int>(width), static_cast<int>(height));
    if (Read16Bit(handle.tiff, out, error)) return true;
    out.Release();
    return false;
  }
  char message[1024] = {};
  if (!TIFFRGBAImageOK(handle.tiff, message)) {
    error = message;
    return false;
  }
  // The multiplication is done in std::size_t, not in 32 bits.
  std::vector<std::uint32_t> raster(std::size_t{width} * height);
  // Top-left orientation makes row 0 of the raster the top row, which matches TopRow(0) below.
  if (!TIFFReadRGBAImageOriented(handle.tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    error = "damaged TIFF file";
    return false;
  }
  // Created only once the raster has been read, so the earlier failures leave `out` empty.
  out.Create(static_cast<int>(width), static_cast<int>(height));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t* src = raster.data() + std::size_t{y} * width;
    std::uint8_t* dst = out.TopRow(static_cast<int>(y));
    for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
      dst[0] = static_cast<std::uint8_t>(TIFFGetB(src[x]));
      dst[1] = static_cast<std::uint8_t>(TIFFGetG(src[x]));
      dst[2] = static_cast<std::uint8_t>(TIFFGetR(src[x]));
    }
  }
  return true;
}

bool EncodeTiff(const CDib24Bitmap& image, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  if (image.IsEmpty()) {
    error = "empty image";
    return false;
  }
  MemoryFile file{{}, &bytes};
  // Declared outside the inner block because the result is needed after the handle there has been
  // closed.
  bool written = false;
  {
    TiffHandle handle{Open(file, "w")};
    if (handle.tiff == nullptr) {
      error = "cannot start a TIFF file";
      return false;
    }
    TIFF* t = handle.tiff;
    const auto width = static_cast<std::uint32_t>(image.Width());
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default depends on the length of a row, so width, bits and samples have to be set before
    // it.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Exactly 3 bytes per pixel: the bitmap's row padding must not reach the file, and red and
    // blue change places on the way.
    std::vector<std::uint8_t> row(3 * std::size_t{width});
    written = true;
    for (int y = 0; y < image.Height() && written; ++y) {
      const std::uint8_t* src = image.TopRow(y);
      for (std::uint32_t x = 0; x < width; ++x) {
        row[3 * x] = src[3 * x + 2];
        row[3 * x + 1] = src[3 * x + 1];
        row[3 * x + 2] = src[3 * x];
      }
      written = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Writes the tags that describe the strips; skipped once a row has failed.
    written = written && TIFFWriteDirectory(t) == 1;
  }  // closing flushes the file
  // Checked after the handle has closed. Clearing `bytes` earlier would let the closing library
  // write into it again and leave part of a file behind.
  if (!written) {
    error = "cannot write the TIFF file";
    bytes.clear();
  }
  return written;
}

}  // namespace orvo::app::codecs
