#pragma once
// What the vision camera thread finds in a frame, and the targets it looks for.
//
// A DetectionEvent is twelve 32-bit words; the same 48 bytes (little-endian) travel to a
// controlling PC. Coordinates are frame pixels with y counted from the top row of the frame.
//   word 0  type: kDetectObject, kDetectColor or kDetectMotion
//   word 1  object: the model's tag (library entry counted from the oldest);
//           colour: behaviour slot for a target's first blob, -1 for its further blobs;
//           motion: behaviour slot
//   words 2-11  object: matched pairs, model keypoints, outline corners TL, TR, BR, BL (x, y);
//               colour: blob x1, y1, x2, y2, cx, cy; motion: unused (0)

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vision/color_blob.h"
#include "vision/frame_view.h"

namespace orvo::app {

inline constexpr std::int32_t kDetectObject = 0;
inline constexpr std::int32_t kDetectColor = 1;
inline constexpr std::int32_t kDetectMotion = 2;

struct DetectionEvent {
  static constexpr std::size_t kBytes = 48;
  std::array<std::int32_t, 12> words{};

  std::int32_t Type() const { return words[0]; }
  std::int32_t Index() const { return words[1]; }
  // Object events.
  std::int32_t Matched() const { return words[2]; }
  std::int32_t Total() const { return words[3]; }
  std::int32_t CornerX(int corner) const { return words[4 + 2 * corner]; }
  std::int32_t CornerY(int corner) const { return words[5 + 2 * corner]; }
  // Colour events: the blob as the finder gave it.
  vision::ColorBlob Blob() const { return {words[2], words[3], words[4], words[5], words[6], words[7]}; }

  static DetectionEvent Object(std::int32_t tag, std::int32_t matched, std::int32_t total);
  static DetectionEvent Color(std::int32_t slot, const vision::ColorBlob& blob);
  static DetectionEvent Motion(std::int32_t slot);

  bool operator==(const DetectionEvent&) const = default;
};

// The events of a frame, 48 bytes each in list order.
std::vector<std::uint8_t> EncodeDetections(std::span<const DetectionEvent> events);
// The events of a received list; false when the length is not a multiple of 48.
bool DecodeDetections(std::span<const std::uint8_t> bytes, std::vector<DetectionEvent>* events);

// A colour the running behaviours look for (slot -1: the colour of a running motion).
struct ColorTarget {
  vision::ColorRef colour = 0;
  int minPixels = 0;
  int tolerance = 0;
  int slot = -1;
};

// Motion the running behaviours look for.
struct MotionTarget {
  int tolerance = 0;
  int percentage = 0;
  int slot = -1;
};

}  // namespace orvo::app
