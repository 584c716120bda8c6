#pragma once
// The recognition library file: models and keypoints with descriptors, little-endian, no padding.
//
//   offset      size      field
//   0           16        signature: 91 F6 B8 E9 32 D2 D6 11 9A 46 00 E0 18 98 1B 9E
//   16          4         int32 vector flag (1: built with the vector formulas)
//   20          4         int32 descriptor length, 128
//   24          4         int32 N, number of models
//   28          16 N      models: int32 id, rows, cols, tag (newest first)
//   28 + 16N    4         int32 M, number of keypoints
//   32 + 16N    156 M     keypoints, oldest first: int32 index (= position), int32 model id,
//                         int32 index of its view list's head (its own index when it heads the
//                         list, -1 for none), float row, col, scale, orientation, 128 bytes
//
// Saving writes a temporary file beside the target and renames it over the target, so a crash
// never leaves a truncated library. Loading reads and checks the whole file before it changes the
// engine: a bad or truncated file changes nothing and is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvolib.h"

namespace orvo::recognizer {

inline constexpr std::uint8_t kLibrarySignature[16] = {0x91, 0xF6, 0xB8, 0xE9, 0x32, 0xD2,
                                                       0xD6, 0x11, 0x9A, 0x46, 0x00, 0xE0,
                                                       0x18, 0x98, 0x1B, 0x9E};
inline constexpr int kLibraryHeaderBytes = 28;
inline constexpr int kModelRecordBytes = 16;
inline constexpr int kKeypointRecordBytes = 156;

// The engine's library in file form (for SaveLibrary, and for tests).
std::vector<std::uint8_t> EncodeLibrary();

// Writes the library; false when any write, the flush or the rename fails (the old file, if any,
// is then left as it was).
bool SaveLibrary(const char* path);

struct ParsedModel {
  int id;
  int rows;
  int cols;
  int tag;
};

struct ParsedKeypoint {
  int modelIndex;  // position of its model among the model records
  int head;        // index of its view list's head (its own index when it heads one)
  float row;
  float col;
  float scale;
  float orientation;
  std::uint8_t descriptor[128];
};

struct ParsedLibrary {
  bool vectorFlag;
  std::vector<ParsedModel> models;        // file order
  std::vector<ParsedKeypoint> keypoints;  // file order
};

// Checks the whole file and returns its contents, or nullopt with the reason in *error.
std::optional<ParsedLibrary> ParseLibrary(const std::vector<std::uint8_t>& bytes,
                                          std::string* error);

// Loads a library file into an empty engine. Returns false, leaving the engine empty, when the
// file cannot be read, fails a check, was built with the vector formulas on a processor without
// them, or the engine already holds a library.
bool LoadLibrary(const char* path, RecognizerProgressCallback progress, void* user);

}  // namespace orvo::recognizer
