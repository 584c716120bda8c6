// GIF through giflib, record by record, so that only the first picture is read and its size is
// checked before its pixels are allocated. The picture is placed on its logical screen, which
// is filled with the background colour; interlaced rows are put back in order.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "app/images/codecs.h"
#include "app/images/image_limits.h"

namespace orvo::app::codecs {
namespace {

struct ReadState {
  Bytes file;
  std::size_t at = 0;
};

// The read callback giflib pulls its input through. It returns the number of bytes copied; at the
// end of the data that is fewer than asked, which giflib takes as a failed read.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* state = static_cast<ReadState*>(gif->UserData);
  if (length <= 0) return 0;
  // `at` never passes the end of the file, because each read is capped here, so the subtraction
  // cannot wrap.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), state->file.size() - state->at);
  std::memcpy(out, state->file.data() + state->at, n);
  state->at += n;
  return static_cast<int>(n);
}

// Closes the giflib handle on every way out of DecodeGif, the early error returns included.
struct GifHandle {
  GifFileType* gif = nullptr;
  ~GifHandle() {
    if (gif != nullptr) DGifCloseFile(gif, nullptr);
  }
};

// Writes one pixel in B, G, R order. A missing map or an index beyond its colours gives black, so
// a damaged index cannot read outside the palette.
void PutColor(std::uint8_t* dst, const ColorMapObject* map, int index) {
  if (map == nullptr || index < 0 || index >= map->ColorCount) {
    dst[0] = dst[1] = dst[2] = 0;
    return;
  }
  const GifColorType& c = map->Colors[index];
  dst[0] = c.Blue;
  dst[1] = c.Green;
  dst[2] = c.Red;
}

// Reads an extension through to its last sub-block, since giflib can find the next record only
// from there. The contents are dropped.
bool SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

bool DecodeGif(Bytes file, CDib24Bitmap& out, std::string& error) {
  out.Release();
  if (file.size() < 6 || std::memcmp(file.data(), "GIF8", 4) != 0) {
    error = "not a GIF file";
    return false;
  }
  // giflib keeps a pointer to this state, so it is declared before the handle and outlives it.
  ReadState state{file};
  int code = 0;
  GifHandle handle{DGifOpen(&state, ReadFromMemory, &code)};
  if (handle.gif == nullptr) {
    error = GifErrorString(code) != nullptr ? GifErrorString(code) : "bad GIF file";
    return false;
  }
  GifFileType* gif = handle.gif;
  // Only an extension goes round again. Any other record either returns from inside the loop or
  // breaks out to the error after it.
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) break;
    if (record == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif)) break;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) break;  // the end before any picture
    if (DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc& frame = gif->Image;
    // A screen size of 0 falls back to the frame's far edge: Left 10 and Width 20 give a screen 30
    // wide.
    const std::int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
    const std::int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
    // Both sizes are checked because both lead to an allocation: the frame's for the indices, the
    // screen's for the output pixels.
    if (frame.Width <= 0 || frame.Height <= 0 || !ImageSizeAcceptable(frame.Width, frame.Height) ||
        !ImageSizeAcceptable(screenWidth, screenHeight) || screenWidth == 0 || screenHeight == 0) {
      error = "GIF size out of range";
      return false;
    }
    // The picture's indices, in display order.
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width) * frame.Height);
    // Interlaced rows arrive in four passes. With a height of 10 they come as 0, 8, then 4, then
    // 2, 6, then 1, 3, 5, 7, 9, and each is stored at its display position.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = frame.Interlace ? kStart[pass] : 0;
      const int step = frame.Interlace ? kStep[pass] : 1;
      for (int y = start; y < frame.Height; y += step) {
        // `out` is not created until all rows are read, so a failure here leaves it empty.
        if (DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * frame.Width, frame.Width) != GIF_OK) {
          error = "damaged GIF picture";
          return false;
        }
      }
    }
    // The frame's own palette takes precedence over the screen's.
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    out.Create(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    for (int y = 0; y < out.Height(); ++y) {
      std::uint8_t* dst = out.TopRow(y);
      for (int x = 0; x < out.Width(); ++x, dst += 3) {
        const int fx = x - frame.Left;
        const int fy = y - frame.Top;
        // The frame may be smaller than the screen or overhang it. The loops visit screen pixels
        // only, so overhanging parts are dropped.
        const bool inside = fx >= 0 && fy >= 0 && fx < frame.Width && fy < frame.Height;
        if (inside) {
          PutColor(dst, map, indices[static_cast<std::size_t>(fy) * frame.Width + fx]);
        } else {
          // The background index refers to the screen's palette, even when the frame brings its
          // own.
          PutColor(dst, gif->SColorMap, gif->SBackGroundColor);
        }
      }
    }
    return true;
  }
  error = "no picture in the GIF file";
  return false;
}

}  // namespace orvo::app::codecs
