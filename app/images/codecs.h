#pragma once
// The codecs behind the image file layer, one per format, all from and to memory. A decoder
// fills `out` (24-bit, bottom-up) and returns true, or returns false with a short reason in
// `error` and leaves `out` empty; no decoder exits or aborts on a damaged file, and every one
// checks the picture's size against image_limits.h before it allocates the pixels.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/images/dib24_bitmap.h"

namespace orvo::app::codecs {

using Bytes = std::span<const std::uint8_t>;

// BMP: 1, 4, 8 (palette, plain or run-length encoded for 4 and 8), 16, 24 and 32 bits (plain
// or with bit-field masks), bottom-up or top-down rows, core and extended headers.
bool DecodeBmp(Bytes file, CDib24Bitmap& out, std::string& error);
// A 24-bit bottom-up BMP with a 40-byte header.
std::vector<std::uint8_t> EncodeBmp(const CDib24Bitmap& image);

bool DecodePng(Bytes file, CDib24Bitmap& out, std::string& error);
bool EncodePng(const CDib24Bitmap& image, std::vector<std::uint8_t>& file, std::string& error);

// JPEG with the given quality (1..100), smoothing (0..100) and, unless told otherwise,
// optimised Huffman tables (the program always optimises; the benchmarks compare both).
bool DecodeJpeg(Bytes file, CDib24Bitmap& out, std::string& error);
bool EncodeJpeg(const CDib24Bitmap& image, int quality, int smoothing, std::vector<std::uint8_t>& file,
                std::string& error, bool optimize = true);

// TIFF: the first page, in any layout the TIFF library can turn into RGB.
bool DecodeTiff(Bytes file, CDib24Bitmap& out, std::string& error);
bool EncodeTiff(const CDib24Bitmap& image, std::vector<std::uint8_t>& file, std::string& error);

// GIF: the first picture on its logical screen.
bool DecodeGif(Bytes file, CDib24Bitmap& out, std::string& error);

}  // namespace orvo::app::codecs
