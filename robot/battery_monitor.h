#pragma once
// The robot battery's level and whether it is being charged, worked out from its voltage (the
// control step samples it in every sixth step).
//
// Level: the mean of five readings of (V - 10.5) / (13.0 - 10.5), clamped to 0..1; unknown
// (-1) until five readings have come.
//
// Charging: the slopes of the voltage [V/s] between readings are kept in a ring of ten. Once
// the ring is full every reading is analysed: the first analysis takes a quiet voltage (slope
// variance at most 0.1) at or below 13.5 V for running on the battery, anything else for
// charging. Afterwards evidence has to grow over consecutive analyses: above 13.5 V counts for
// charging; a quiet voltage at or below 13.5 V after a quiet analysis counts for running on the
// battery; four analyses in a row switch the state. A rise of more than 1.5 V/s with a variance
// above 1.0 switches from battery to charging at once. Evidence that does not grow in an
// analysis falls back to 0.
//
// Not thread-safe: the robot core uses it with its mutex held.

#include <array>
#include <cstdint>

namespace orvo::robot {

enum BatteryState : int {
  kBatteryUnknown = 0,
  kOnBattery = 1,
  kCharging = 2,
};

class BatteryMonitor {
 public:
  static constexpr double kEmptyVolts = 10.5;
  static constexpr double kFullVolts = 13.0;
  static constexpr double kChargeVolts = 13.5;
  static constexpr int kSlopes = 10;
  static constexpr int kLevelReadings = 5;

  // Forgets the readings: level unknown, state unknown, ring empty. The peak voltage, the
  // evidence counters and the last variance stay.
  void Reset();
  // One reading of `volts` at timer ms `timeMs`. A reading in the same millisecond as the
  // previous one is skipped (it has no slope). With `logLine` the analysis is written to the
  // hardware log.
  void Update(double volts, std::uint32_t timeMs, bool logLine);

  double Level() const { return m_level; }  // 0..1, or -1 while unknown
  BatteryState State() const { return m_state; }

 private:
  void Analyse(double volts, double slope, bool logLine);
  void AddLevelReading(double volts);

  double m_level = -1.0;
  double m_count = 0.0;
  double m_sum = 0.0;
  double m_previousVolts = 0.0;  // 0: none yet
  std::uint32_t m_previousTime = 0;
  double m_peak = 0.0;
  int m_chargeEvidence = 0;
  int m_dischargeEvidence = 0;
  double m_lastVariance = 0.0;
  std::array<double, kSlopes> m_slopes{};
  int m_index = 0;
  bool m_full = false;
  BatteryState m_state = kBatteryUnknown;
};

}  // namespace orvo::robot
