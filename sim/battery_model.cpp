/*
 * Gives the battery voltage at a time since the model was set, and converts a voltage to the
 * reading a board's converter would show. The factories choose the kind of model, which decides
 * how the voltage is worked out.
 */
#include "sim/battery_model.h"

#include <algorithm>
#include <cmath>

namespace orvo::sim {
namespace {

constexpr double kDividerRatio = 47.0 / 147.0;  // [V at the converter / V at the battery]
constexpr double kFullScaleVolts = 5.0;
constexpr double kFullScaleReading = 65535.0;

}  // namespace

BatteryModel BatteryModel::Constant(double volts) {
  BatteryModel model;
  model.m_volts = volts;
  return model;
}

BatteryModel BatteryModel::Ramp(double startVolts, double voltsPerSecond) {
  BatteryModel model;
  model.m_kind = Kind::Ramp;
  model.m_volts = startVolts;
  model.m_voltsPerSecond = voltsPerSecond;
  return model;
}

BatteryModel BatteryModel::Scripted(std::vector<std::pair<std::uint64_t, double>> points) {
  BatteryModel model;
  model.m_kind = Kind::Scripted;
  model.m_points = std::move(points);
  // VoltsAt relies on time order. The stable sort keeps points with equal times in the order
  // given, so the later of the two holds from that time on.
  std::stable_sort(model.m_points.begin(), model.m_points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return model;
}

double BatteryModel::VoltsAt(std::uint64_t ms) const {
  switch (m_kind) {
    case Kind::Constant:
      return m_volts;
    case Kind::Ramp:
      return std::max(0.0, m_volts + m_voltsPerSecond * static_cast<double>(ms) / 1000.0);
    case Kind::Scripted:
      break;
  }
  if (m_points.empty()) return 0.0;
  if (ms < m_points.front().first) return m_points.front().second;
  // The last point at or before `ms`, and the one after it.
  std::size_t i = 0;
  while (i + 1 < m_points.size() && m_points[i + 1].first <= ms) ++i;
  if (i + 1 == m_points.size()) return m_points[i].second;
  const auto& [t0, v0] = m_points[i];
  const auto& [t1, v1] = m_points[i + 1];
  // The scan stopped at a point later than `ms`, so t1 > t0 and the divisor is not zero. Points
  // (0, 12) and (1000, 10) give 11.5 V at 250 ms.
  return v0 + (v1 - v0) * static_cast<double>(ms - t0) / static_cast<double>(t1 - t0);
}

std::uint16_t BatteryModel::ChannelReading(double volts) {
  // 12 V becomes about 3.837 V at the converter and reads 50288. Clamping comes before the cast,
  // because converting an out-of-range double to an integer is undefined.
  const double reading = std::round(volts * kDividerRatio / kFullScaleVolts * kFullScaleReading);
  return static_cast<std::uint16_t>(std::clamp(reading, 0.0, kFullScaleReading));
}

}  // namespace orvo::sim
