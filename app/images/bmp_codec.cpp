// BMP files: a 14-byte file header ("BM", file size, pixel data offset), an information header
// (12 bytes for the core form with 16-bit sizes, 40 or more for the extended forms), optional
// bit-field masks, a palette for 8 bits or fewer, then the rows. Rows are padded to 4 bytes and
// stored bottom-up unless the height is negative. Run-length rows (RLE8, RLE4) are a stream of
// (count, index) runs and escapes: 0 0 end of line, 0 1 end of picture, 0 2 dx dy move, and
// 0 n n literal indices padded to an even byte count. Pixels a run skips keep palette index 0.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "app/images/codecs.h"
#include "app/images/image_limits.h"
#include "platform/little_endian.h"

namespace orvo::app::codecs {
namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; `topDown` holds the sign
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::size_t paletteOffset = 0;
  int paletteEntryBytes = 4;
};

// One channel of a bit-field pixel scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (max == 0) return 0;
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 / max);
  }
};

bool ReadHeader(Bytes file, Header& h, std::string& error) {
  if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  const std::uint8_t* info = file.data() + 14;
  const std::uint32_t infoSize = platform::LoadLe32(info);
  if (infoSize == 12) {
    h.width = Le16(info + 4);
    h.height = Le16(info + 6);
    h.bitCount = static_cast<int>(Le16(info + 10));
    h.paletteEntryBytes = 3;
    h.paletteOffset = 14 + 12;
    return true;
  }
  if (infoSize < 40 || file.size() < 14 + std::size_t{infoSize}) {
    error = "bad BMP header";
    return false;
  }
  h.width = static_cast<std::int32_t>(platform::LoadLe32(info + 4));
  const std::int64_t height = static_cast<std::int32_t>(platform::LoadLe32(info + 8));
  h.topDown = height < 0;
  h.height = height < 0 ? -height : height;
  h.bitCount = static_cast<int>(Le16(info + 14));
  h.compression = platform::LoadLe32(info + 16);
  h.colorsUsed = platform::LoadLe32(info + 32);
  h.paletteOffset = 14 + std::size_t{infoSize};
  if (h.compression == kBitFields) {
    // The three masks follow a 40-byte header and are part of a longer one; a header of 41 to
    // 51 bytes holds only some of them, and the rest must still be in the file.
    const std::uint8_t* masks = info + 40;
    if (file.size() < 14 + 40 + 12) {
      error = "bad BMP masks";
      return false;
    }
    if (infoSize == 40) h.paletteOffset += 12;
    for (int i = 0; i < 3; ++i) h.masks[i] = platform::LoadLe32(masks + 4 * i);
  }
  return true;
}

bool ReadPalette(Bytes file, const Header& h, std::array<std::array<std::uint8_t, 3>, 256>& palette) {
  palette = {};
  std::size_t count = h.colorsUsed != 0 ? h.colorsUsed : std::size_t{1} << h.bitCount;
  count = std::min<std::size_t>(count, std::size_t{1} << h.bitCount);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = h.paletteOffset + i * h.paletteEntryBytes;
    if (at + 3 > file.size()) return i > 0;  // a short palette keeps what it has
    palette[i] = {file[at], file[at + 1], file[at + 2]};  // blue, green, red
  }
  return true;
}

// Decodes run-length rows into `indices` (rows bottom-up as stored, `width` per row).
bool DecodeRle(Bytes data, const Header& h, std::vector<std::uint8_t>& indices, std::string& error) {
  const bool four = h.compression == kRle4;
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto put = [&](std::uint8_t index) {
    if (x < h.width && y < h.height) indices[static_cast<std::size_t>(y * h.width + x)] = index;
    ++x;
  };
  std::size_t at = 0;
  while (at + 1 < data.size()) {
    const std::uint8_t count = data[at];
    const std::uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move
      if (at + 2 > data.size()) break;
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {  // literal run of `value` indices
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (at + bytes > data.size()) break;
      for (int i = 0; i < value; ++i) {
        put(four ? (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0x0F) : data[at + i]);
      }
      at += bytes + (bytes & 1);
    }
    if (y > h.height) return true;
  }
  if (y >= h.height - 1 && at >= data.size()) return true;  // no end mark after the last row
  error = "truncated BMP run-length data";
  return false;
}

}  // namespace

bool DecodeBmp(Bytes file, CDib24Bitmap& out, std::string& error) {
  out.Release();
  Header h;
  if (!ReadHeader(file, h, error)) return false;
  if (h.width <= 0 || h.height <= 0 || !ImageSizeAcceptable(h.width, h.height)) {
    error = "BMP size out of range";
    return false;
  }
  const bool paletted = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8;
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  const bool valid =
      (h.compression == kRgb && (paletted || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32)) ||
      (h.compression == kRle8 && h.bitCount == 8) || (h.compression == kRle4 && h.bitCount == 4) ||
      (h.compression == kBitFields && (h.bitCount == 16 || h.bitCount == 32));
  if (!valid) {
    error = "unsupported BMP layout";
    return false;
  }
  const std::size_t dataOffset = platform::LoadLe32(file.data() + 10);
  if (dataOffset >= file.size()) {
    error = "truncated BMP file";
    return false;
  }
  const Bytes data = file.subspan(dataOffset);
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  if (paletted && !ReadPalette(file, h, palette)) {
    error = "truncated BMP palette";
    return false;
  }

  const std::int64_t rowBytes = ((h.width * h.bitCount + 31) / 32) * 4;
  std::vector<std::uint8_t> indices;
  if (rle) {
    indices.assign(static_cast<std::size_t>(h.width * h.height), 0);
    if (!DecodeRle(data, h, indices, error)) return false;
  } else if (static_cast<std::int64_t>(data.size()) < rowBytes * h.height) {
    error = "truncated BMP pixel data";
    return false;
  }

  std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
  if (h.compression != kBitFields) {
    if (h.bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (h.bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  out.Create(static_cast<int>(h.width), static_cast<int>(h.height));
  for (std::int64_t fileRow = 0; fileRow < h.height; ++fileRow) {
    const std::int64_t memoryRow = h.topDown ? h.height - 1 - fileRow : fileRow;
    std::uint8_t* dst = out.Bits() + memoryRow * out.RowBytes();
    const std::uint8_t* src = rle ? nullptr : data.data() + fileRow * rowBytes;
    for (std::int64_t x = 0; x < h.width; ++x, dst += 3) {
      if (paletted) {
        int index = 0;
        if (rle) {
          index = indices[static_cast<std::size_t>(fileRow * h.width + x)];
        } else {
          const std::int64_t bit = x * h.bitCount;
          const int shift = 8 - h.bitCount - static_cast<int>(bit % 8);
          index = (src[bit / 8] >> shift) & ((1 << h.bitCount) - 1);
        }
        std::memcpy(dst, palette[index].data(), 3);
      } else if (h.bitCount == 24) {
        std::memcpy(dst, src + 3 * x, 3);
      } else {
        const std::uint32_t pixel = h.bitCount == 16 ? Le16(src + 2 * x) : platform::LoadLe32(src + 4 * x);
        dst[0] = blue.Of(pixel);
        dst[1] = green.Of(pixel);
        dst[2] = red.Of(pixel);
      }
    }
  }
  return true;
}

std::vector<std::uint8_t> EncodeBmp(const CDib24Bitmap& image) {
  const std::uint32_t size = static_cast<std::uint32_t>(image.Size());
  std::vector<std::uint8_t> file;
  file.reserve(54 + size);
  file.push_back('B');
  file.push_back('M');
  platform::AppendLe32(file, 54 + size);
  platform::AppendLe32(file, 0);
  platform::AppendLe32(file, 54);
  platform::AppendLe32(file, 40);
  platform::AppendLe32(file, static_cast<std::uint32_t>(image.Width()));
  platform::AppendLe32(file, static_cast<std::uint32_t>(image.Height()));
  PutLe16(file, 1);
  PutLe16(file, 24);
  platform::AppendLe32(file, kRgb);
  platform::AppendLe32(file, size);
  platform::AppendLe32(file, 2835);  // 72 dots per inch
  platform::AppendLe32(file, 2835);
  platform::AppendLe32(file, 0);
  platform::AppendLe32(file, 0);
  if (image.Bits() != nullptr) file.insert(file.end(), image.Bits(), image.Bits() + size);
  return file;
}

}  // namespace orvo::app::codecs
