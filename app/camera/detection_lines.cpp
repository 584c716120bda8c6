#include "app/camera/detection_lines.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "app/objects/distance_unit.h"

namespace orvo::app {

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
  geometry.squaredDiagonal = ax >= kAxisLimit || ay >= kAxisLimit ? INT64_MAX : ax * ax + ay * ay;
  const std::int64_t total = event.Total();
  geometry.percent = total == 0 ? 0 : static_cast<int>(static_cast<std::int64_t>(event.Matched()) * 100 / total);
  return geometry;
}

std::optional<std::string> DetectionListLine(const DetectionEvent& event, const CObjectLibrary& library,
                                             const DistanceEstimate& distance) {
  if (event.Type() != kDetectObject) return std::nullopt;
  const std::int64_t index = static_cast<std::int64_t>(library.Count()) - event.Index() - 1;
  if (index < 0 || index >= library.Count()) return std::nullopt;
  const CObjectLibraryEntry* entry = library.GetEntry(static_cast<int>(index));
  if (entry == nullptr) return std::nullopt;
  const ObjectEventGeometry g = GeometryOf(event);
  float estimate = 0.0f;
  if (g.squaredDiagonal > 0 && distance) {
    estimate = distance(entry, static_cast<int>(std::min<std::int64_t>(g.squaredDiagonal, INT_MAX)));
  }
  char line[512];
  if (estimate != 0.0f) {
    std::snprintf(line, sizeof line, "%s (%d/%d %d%%) (%lld,%lld,%3.1f %s)", entry->m_name.c_str(), event.Matched(),
                  event.Total(), g.percent, static_cast<long long>(g.centreX), static_cast<long long>(g.centreY),
                  static_cast<double>(estimate), DistanceUnitName(entry->m_distanceUnit).c_str());
  } else {
    std::snprintf(line, sizeof line, "%s (%d/%d %d%%) (%lld,%lld)", entry->m_name.c_str(), event.Matched(),
                  event.Total(), g.percent, static_cast<long long>(g.centreX), static_cast<long long>(g.centreY));
  }
  return std::string(line);
}

}  // namespace orvo::app
