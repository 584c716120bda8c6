#pragma once
// The image file layer: image files of every supported type into a CDib24Bitmap, the image into
// BMP, TIFF, PNG or JPEG files, and JPEG views to and from memory for the remote camera view.
// The type of a file read is found from its contents: BMP, PNG, JPEG, TIFF (first page) and
// GIF (first picture). Paths are stored paths (backslashes allowed) and are used as given,
// relative to the process's working folder when not absolute.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/dialog/prompts.h"
#include "app/images/dib24_bitmap.h"

namespace orvo::app {

enum ImageFileFormat { kImageBmp = 0, kImageTiff = 1, kImagePng = 2, kImageJpeg = 3 };

inline constexpr const char* kCouldNotReadImageFile = "Could not read image file %s.";
inline constexpr const char* kCouldNotWriteImageFile = "Could not write image file %s.";
inline constexpr const char* kCorruptedRemoteView = "Received corrupted view from remote camera.";

// Decodes a file's bytes; false (image empty, `error` says why) for an unknown type or a
// damaged file.
bool DecodeImage(std::span<const std::uint8_t> file, CDib24Bitmap& image, std::string& error);

// Reads the file into `image`. False when it cannot be read or decoded, or decodes to an empty
// picture; then, unless `quiet` (or without prompts), the message "Could not read image file
// %s." with the path.
bool LoadImageFile(CDib24Bitmap* image, const std::string& path, bool quiet, Prompts* prompts);

// Writes the image as `format` (ImageFileFormat), JPEG with the quality and smoothing and
// optimised tables. The file is replaced atomically. False when the image is empty, the format
// unknown or the file cannot be written; then, unless quiet, "Could not write image file %s.".
bool SaveImageFile(const CDib24Bitmap& image, int format, const std::string& path, int jpegQuality,
                   int jpegSmoothing, bool quiet, Prompts* prompts);

// ".bmp", ".tif", ".png", ".jpg" for formats 0 to 3; empty for another number.
std::string GetImageFileExtension(int format);

// A JPEG view in memory (the buffer grows as needed); false for an empty image.
bool EncodeJpegView(const CDib24Bitmap& image, int quality, int smoothing, std::vector<std::uint8_t>& jpeg);
// A received JPEG view; false (image empty) when it is damaged.
bool DecodeJpegView(std::span<const std::uint8_t> jpeg, CDib24Bitmap& image);

}  // namespace orvo::app
