/*
 * Turns a stream of voltage readings into a battery level and a charging state. Update takes each
 * reading, forms the slope from the one before, fills the ring and, once that holds ten slopes,
 * calls Analyse; then it passes the voltage on to AddLevelReading. Analyse gathers evidence for a
 * change of state and switches when there is enough, while the level is worked out apart from it.
 * Ten slopes need eleven readings, so the state stays unknown until then.
 */
#include "robot/battery_monitor.h"

#include <algorithm>

#include "platform/number_text.h"
#include "robot/hardware_log.h"

namespace orvo::robot {
namespace {

constexpr double kQuietVariance = 0.1;
constexpr double kSteepRise = 1.5;      // [V/s]
constexpr double kNoisyVariance = 1.0;
constexpr int kEvidenceToSwitch = 3;    // switches once above it
constexpr int kSteepRiseEvidence = 5;   // enough to switch at once

}  // namespace

void BatteryMonitor::Reset() {
  m_previousVolts = 0.0;
  m_level = -1.0;
  m_count = 0.0;
  m_sum = 0.0;
  m_index = 0;
  m_state = kBatteryUnknown;
  m_full = false;
}

void BatteryMonitor::Update(double volts, std::uint32_t timeMs, bool logLine) {
  if (m_previousVolts != 0.0) {
    // Unsigned subtraction stays right when the millisecond timer wraps: from 4294967290 to 10
    // gives 16.
    const std::uint32_t elapsed = timeMs - m_previousTime;
    if (elapsed == 0) return;
    // From 12.0 V to 12.1 V in 200 ms is 0.5 V/s.
    const double slope = (volts - m_previousVolts) * 1000.0 / elapsed;
    m_slopes[static_cast<std::size_t>(m_index)] = slope;
    if (++m_index == kSlopes) {
      m_index = 0;
      m_full = true;
    }
    if (m_full) Analyse(volts, slope, logLine);
  }
  m_previousVolts = volts;
  m_previousTime = timeMs;
  AddLevelReading(volts);
}

void BatteryMonitor::Analyse(double volts, double slope, bool logLine) {
  const int chargeBefore = m_chargeEvidence;
  const int dischargeBefore = m_dischargeEvidence;
  double mean = 0.0;
  for (double s : m_slopes) mean += s;
  mean /= kSlopes;
  double variance = 0.0;
  for (double s : m_slopes) variance += (s - mean) * (s - mean);
  variance /= kSlopes;

  if (m_state == kBatteryUnknown) {
    m_state = variance <= kQuietVariance && volts <= kChargeVolts ? kOnBattery : kCharging;
  }
  double peakDifference = 0.0;
  if (volts <= kChargeVolts) {
    // This tests the variance of the previous analysis, since m_lastVariance is renewed only at
    // the end.
    if (m_state == kCharging && m_lastVariance < kQuietVariance) {
      m_chargeEvidence = 0;
      m_dischargeEvidence += 1;
    } else if (m_state == kOnBattery && slope > kSteepRise && variance > kNoisyVariance) {
      m_chargeEvidence = kSteepRiseEvidence;
      m_dischargeEvidence = 0;
    }
  } else {
    m_peak = std::max(m_peak, volts);
    peakDifference = m_peak - volts;
    if (m_state == kOnBattery) {
      m_chargeEvidence += 1;
      m_dischargeEvidence = 0;
    }
  }
  if (m_state == kCharging && m_dischargeEvidence > kEvidenceToSwitch) {
    m_state = kOnBattery;
    m_chargeEvidence = m_dischargeEvidence = 0;
  }
  if (m_state == kOnBattery && m_chargeEvidence > kEvidenceToSwitch) {
    m_peak = 0.0;
    m_state = kCharging;
    m_chargeEvidence = m_dischargeEvidence = 0;
  }
  // Evidence must grow in consecutive analyses.
  if (m_chargeEvidence == chargeBefore) m_chargeEvidence = 0;
  // A reading above 13.5 V while charging leaves the discharge count as it was, so it is cleared
  // here and the four analyses start over.
  if (m_dischargeEvidence == dischargeBefore) m_dischargeEvidence = 0;
  if (logLine) {
    HwLogWrite(platform::FormatC(
                   300,
                   "Battery voltage %0.4f  differential: %0.4f  peak_diff: %0.4f  variance: "
                   "%0.4f  state: %d\n",
                   volts, slope, peakDifference, variance, static_cast<int>(m_state))
                   .c_str());
  }
  m_lastVariance = variance;
}

void BatteryMonitor::AddLevelReading(double volts) {
  m_count += 1.0;
  // 12.0 V counts as 0.6. Only the mean is clamped, so a single reading outside 0..1 still weighs
  // in fully.
  m_sum += (volts - kEmptyVolts) / (kFullVolts - kEmptyVolts);
  if (m_count >= kLevelReadings) {
    m_level = std::clamp(m_sum / kLevelReadings, 0.0, 1.0);
    m_count = m_sum = 0.0;
  }
}

}  // namespace orvo::robot
