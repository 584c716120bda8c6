#pragma once
// The robot battery's voltage as a motor board measures it: constant, a straight ramp, or a
// script of (time, volts) points joined by straight lines. Times are milliseconds of the
// simulator's clock since the model was set.

#include <cstdint>
#include <utility>
#include <vector>

namespace orvo::sim {

class BatteryModel {
 public:
  static BatteryModel Constant(double volts);
  // start + voltsPerSecond x t, never below 0 V.
  static BatteryModel Ramp(double startVolts, double voltsPerSecond);
  // Points in time order; before the first point its voltage holds, after the last point the
  // last one. Two points at the same time make a step.
  static BatteryModel Scripted(std::vector<std::pair<std::uint64_t, double>> points);

  double VoltsAt(std::uint64_t msSinceSet) const;

  // The 16-bit reading of analog channel 7 for `volts` at the battery: the board divides the
  // voltage by 147:47 and converts 0..5 V to 0..65535.
  static std::uint16_t ChannelReading(double volts);

 private:
  enum class Kind { Constant, Ramp, Scripted };
  Kind m_kind = Kind::Constant;
  double m_volts = 0.0;
  double m_voltsPerSecond = 0.0;
  std::vector<std::pair<std::uint64_t, double>> m_points;
};

}  // namespace orvo::sim
