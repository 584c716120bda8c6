#pragma once
// The last known target position in the odometry frame: goto_xy sets it when it gets a point,
// and the target re-finding after an obstacle turns the robot back toward it. A process-wide
// single instance; every operation holds the record's mutex.

#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace orvo::robot {

struct TargetPosition {
  double x = 0.0;              // [cm]
  double y = 0.0;              // [cm]
  std::uint32_t timeStamp = 0;  // timer ms of the last Set
};

class TargetRecord {
 public:
  static TargetRecord* Instance();

  explicit TargetRecord(const platform::MonotonicClock& clock = platform::SystemMonotonicClock())
      : m_clock(clock) {}

  void Set(double x, double y);
  TargetPosition Get();
  void Reset();

 private:
  const platform::MonotonicClock& m_clock;
  std::mutex m_lock;
  TargetPosition m_position;
};

}  // namespace orvo::robot
