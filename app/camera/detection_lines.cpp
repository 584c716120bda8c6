/*
 * Turns object events into text lines and sightings. Both results start from one lookup that finds
 * the library entry, works out the outline's geometry and asks the caller's estimator for a
 * distance. An event that isn't an object, or whose tag matches no entry, gives no result. An
 * estimate of 0 stands for no distance throughout.
 */
#include "app/camera/detection_lines.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "app/objects/distance_unit.h"
#include "platform/number_text.h"

namespace orvo::app {

// Uses only corners 0 and 2, the ends of one diagonal. With (10,20) and (110,80) the centre is
// (60,50) and the squared diagonal 100*100 + 60*60 = 13600. The differences are taken in 64 bits
// because two 32-bit corners can lie further apart than an int holds.
ObjectEventGeometry GeometryOf(const DetectionEvent& event) {
  ObjectEventGeometry geometry;
  const std::int64_t x0 = event.CornerX(0), y0 = event.CornerY(0);
  const std::int64_t dx = static_cast<std::int64_t>(event.CornerX(2)) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(event.CornerY(2)) - y0;
  geometry.centreX = x0 + dx / 2;
  geometry.centreY = y0 + dy / 2;
  // Beyond 2^31 per axis the square is out of any frame's range: it saturates.
  constexpr std::int64_t kAxisLimit = std::int64_t{1} << 31;
  const std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  // Below the limit the two squares add up to less than 2^63; at 2^31 on both axes the sum would
  // overflow.
  geometry.squaredDiagonal = ax >= kAxisLimit || ay >= kAxisLimit ? INT64_MAX : ax * ax + ay * ay;
  const std::int64_t total = event.Total();
  // Rounds toward zero, so 7 of 9 gives 77; a total of 0 gives 0 instead of a division by zero.
  geometry.percent = total == 0 ? 0 : static_cast<int>(static_cast<std::int64_t>(event.Matched()) * 100 / total);
  return geometry;
}

namespace {

// An object event's library entry and its estimated distance in the entry's unit.
struct ObjectEventEntry {
  const CObjectLibraryEntry* entry = nullptr;
  ObjectEventGeometry geometry;
  float estimate = 0.0f;
};

std::optional<ObjectEventEntry> EntryOf(const DetectionEvent& event, const CObjectLibrary& library,
                                        const DistanceEstimate& distance) {
  if (event.Type() != kDetectObject) return std::nullopt;
  // Tags count from the oldest entry and library indexes run the other way: with 5 entries, tag 0
  // is index 4 and tag 4 is index 0. Tag 5 gives -1 and tag -1 gives 5, both refused below.
  const std::int64_t index = static_cast<std::int64_t>(library.Count()) - event.Index() - 1;
  if (index < 0 || index >= library.Count()) return std::nullopt;
  ObjectEventEntry found;
  found.entry = library.GetEntry(static_cast<int>(index));
  if (found.entry == nullptr) return std::nullopt;
  found.geometry = GeometryOf(event);
  if (found.geometry.squaredDiagonal > 0 && distance) {
    // The estimator takes an int, so squared diagonals above INT_MAX, from about 46341 pixels of
    // length, are capped instead of wrapping.
    found.estimate =
        distance(found.entry, static_cast<int>(std::min<std::int64_t>(found.geometry.squaredDiagonal, INT_MAX)));
  }
  return found;
}

}  // namespace

std::optional<std::string> DetectionListLine(const DetectionEvent& event, const CObjectLibrary& library,
                                             const DistanceEstimate& distance) {
  const std::optional<ObjectEventEntry> found = EntryOf(event, library, distance);
  if (!found) return std::nullopt;
  const CObjectLibraryEntry* entry = found->entry;
  const ObjectEventGeometry& g = found->geometry;
  // The distance in the C locale, as every number of the window.
  constexpr std::size_t kLineCapacity = 512;
  // Without an estimate the line ends after the centre, so no false distance of 0.0 is shown.
  if (found->estimate != 0.0f) {
    return platform::FormatC(kLineCapacity, "%s (%d/%d %d%%) (%lld,%lld,%3.1f %s)", entry->m_name.c_str(),
                             event.Matched(), event.Total(), g.percent, static_cast<long long>(g.centreX),
                             static_cast<long long>(g.centreY), static_cast<double>(found->estimate),
                             DistanceUnitName(entry->m_distanceUnit).c_str());
  }
  return platform::FormatC(kLineCapacity, "%s (%d/%d %d%%) (%lld,%lld)", entry->m_name.c_str(), event.Matched(),
                           event.Total(), g.percent, static_cast<long long>(g.centreX),
                           static_cast<long long>(g.centreY));
}

std::optional<ObjectSighting> ObjectSightingOf(const DetectionEvent& event, const CObjectLibrary& library,
                                               const DistanceEstimate& distance) {
  const std::optional<ObjectEventEntry> found = EntryOf(event, library, distance);
  if (!found) return std::nullopt;
  const std::int64_t centreX = std::clamp<std::int64_t>(found->geometry.centreX, INT_MIN, INT_MAX);
  return ObjectSighting{found->entry->m_name, static_cast<int>(centreX),
                        DistanceInCentimeters(found->estimate, found->entry->m_distanceUnit)};
}

// An unknown unit gives 0, the same as a missing estimate; 2.5 feet give 76.2.
double DistanceInCentimeters(double value, int unit) {
  switch (unit) {
    case kFeet: return value * 30.48;
    case kInches: return value * 2.54;
    case kMeters: return value * 100.0;
    case kCentimeters: return value;
    default: return 0.0;
  }
}

}  // namespace orvo::app
