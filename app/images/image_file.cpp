/*
 * Connects the codecs to files: the leading bytes choose the decoder, the format number chooses
 * the encoder, and whole files are read or written around them. Codec error texts stop in this
 * layer, except from DecodeImage; the user sees one fixed message with the path. The view
 * functions call the JPEG codec directly, with no file and no prompts.
 */
#include "app/images/image_file.h"

#include <cstring>

#include "app/images/codecs.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace orvo::app {
namespace {

// The length is passed in because some signatures contain a NUL, which would end a C string early.
bool StartsWith(std::span<const std::uint8_t> file, const char* magic, std::size_t length) {
  return file.size() >= length && std::memcmp(file.data(), magic, length) == 0;
}

void Report(bool quiet, Prompts* prompts, const char* format, const std::string& path) {
  if (quiet || prompts == nullptr) return;
  prompts->Notify(platform::FormatC(path.size() + 64, format, path.c_str()));
}

}  // namespace

bool DecodeImage(std::span<const std::uint8_t> file, CDib24Bitmap& image, std::string& error) {
  if (StartsWith(file, "BM", 2)) return codecs::DecodeBmp(file, image, error);
  if (StartsWith(file, "\x89PNG", 4)) return codecs::DecodePng(file, image, error);
  if (StartsWith(file, "\xFF\xD8\xFF", 3)) return codecs::DecodeJpeg(file, image, error);
  // II marks little-endian and MM big-endian files; `*` (42) is classic TIFF and `+` (43) is
  // BigTIFF, with the two bytes swapped between the orders.
  if (StartsWith(file, "II*\0", 4) || StartsWith(file, "MM\0*", 4) || StartsWith(file, "II+\0", 4) ||
      StartsWith(file, "MM\0+", 4)) {
    return codecs::DecodeTiff(file, image, error);
  }
  if (StartsWith(file, "GIF8", 4)) return codecs::DecodeGif(file, image, error);
  image.Release();
  error = "unknown image file type";
  return false;
}

bool LoadImageFile(CDib24Bitmap* image, const std::string& path, bool quiet, Prompts* prompts) {
  const platform::FileContents contents = platform::ReadWholeFile(platform::NativePath(path));
  // Decoding goes into a local bitmap, so the caller's image keeps its old picture when anything
  // fails.
  CDib24Bitmap decoded;
  std::string error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(contents.text.data());
  // The status is tested first, so a failed read is never decoded.
  if (contents.status != platform::FileContents::Status::Ok ||
      !DecodeImage({bytes, contents.text.size()}, decoded, error) || decoded.IsEmpty()) {
    Report(quiet, prompts, kCouldNotReadImageFile, path);
    return false;
  }
  *image = std::move(decoded);
  return true;
}

bool SaveImageFile(const CDib24Bitmap& image, int format, const std::string& path, int jpegQuality,
                   int jpegSmoothing, bool quiet, Prompts* prompts) {
  std::vector<std::uint8_t> file;
  std::string error;
  bool encoded = false;
  // For an empty image or an unknown format `encoded` stays false, the write is skipped and a file
  // already at the path is left untouched.
  if (!image.IsEmpty()) {
    switch (format) {
      case kImageBmp:
        // EncodeBmp returns its bytes and has no failure result, so success is set by hand.
        file = codecs::EncodeBmp(image);
        encoded = true;
        break;
      case kImageTiff: encoded = codecs::EncodeTiff(image, file, error); break;
      case kImagePng: encoded = codecs::EncodePng(image, file, error); break;
      case kImageJpeg: encoded = codecs::EncodeJpeg(image, jpegQuality, jpegSmoothing, file, error); break;
      default: break;
    }
  }
  const bool written =
      encoded && platform::WriteFileAtomically(platform::NativePath(path),
                                               {reinterpret_cast<const char*>(file.data()), file.size()});
  if (!written) Report(quiet, prompts, kCouldNotWriteImageFile, path);
  return written;
}

std::string GetImageFileExtension(int format) {
  // Indexed by ImageFileFormat, so the order must follow the enum, and a new format needs both an
  // entry here and a higher bound below.
  static constexpr const char* kExtensions[] = {".bmp", ".tif", ".png", ".jpg"};
  return format >= 0 && format < 4 ? kExtensions[format] : "";
}

bool EncodeJpegView(const CDib24Bitmap& image, int quality, int smoothing, std::vector<std::uint8_t>& jpeg) {
  std::string error;
  return codecs::EncodeJpeg(image, quality, smoothing, jpeg, error);
}

bool DecodeJpegView(std::span<const std::uint8_t> jpeg, CDib24Bitmap& image) {
  std::string error;
  return codecs::DecodeJpeg(jpeg, image, error);
}

}  // namespace orvo::app
