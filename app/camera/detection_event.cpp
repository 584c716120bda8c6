/*
 * Builds the twelve-word detection events, and turns lists of them into bytes and back. Encoding
 * and decoding mirror each other, so a list that passes through both compares equal to the
 * original. Both work by shifts, so the result doesn't depend on the byte order of the machine.
 */
#include "app/camera/detection_event.h"

namespace orvo::app {

// The corner words 4 to 11 stay 0 here and must be filled in before the event's geometry means
// anything.
DetectionEvent DetectionEvent::Object(std::int32_t tag, std::int32_t matched, std::int32_t total) {
  DetectionEvent event;
  event.words[0] = kDetectObject;
  event.words[1] = tag;
  event.words[2] = matched;
  event.words[3] = total;
  return event;
}

DetectionEvent DetectionEvent::Color(std::int32_t slot, const vision::ColorBlob& blob) {
  DetectionEvent event;
  event.words = {kDetectColor, slot, blob.x1, blob.y1, blob.x2, blob.y2, blob.cx, blob.cy, 0, 0, 0, 0};
  return event;
}

DetectionEvent DetectionEvent::Motion(std::int32_t slot) {
  DetectionEvent event;
  event.words[0] = kDetectMotion;
  event.words[1] = slot;
  return event;
}

std::vector<std::uint8_t> EncodeDetections(std::span<const DetectionEvent> events) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(events.size() * DetectionEvent::kBytes);
  for (const DetectionEvent& event : events) {
    for (const std::int32_t word : event.words) {
      // Low byte first: 258 leaves as 2, 1, 0, 0, and slot -1 as four bytes of 255.
      const auto value = static_cast<std::uint32_t>(word);
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  return bytes;
}

bool DecodeDetections(std::span<const std::uint8_t> bytes, std::vector<DetectionEvent>* events) {
  // Checked before the clear, so a refused list leaves *events as it was; an empty one is accepted
  // and empties it.
  if (bytes.size() % DetectionEvent::kBytes != 0) return false;
  events->clear();
  for (std::size_t at = 0; at < bytes.size(); at += DetectionEvent::kBytes) {
    DetectionEvent event;
    for (std::size_t w = 0; w < event.words.size(); ++w) {
      std::uint32_t value = 0;
      for (std::size_t b = 0; b < 4; ++b) value |= static_cast<std::uint32_t>(bytes[at + 4 * w + b]) << (8 * b);
      event.words[w] = static_cast<std::int32_t>(value);
    }
    events->push_back(event);
  }
  return true;
}

}  // namespace orvo::app
