#include "robot/target_record.h"

namespace orvo::robot {

// Position and time are written and copied under one mutex, so Get never mixes two Sets; after
// Reset it returns zeros.
TargetRecord* TargetRecord::Instance() {
  static TargetRecord instance;
  return &instance;
}

void TargetRecord::Set(double x, double y) {
  std::lock_guard lock(m_lock);
  m_position = {x, y, m_clock.TimerMs()};
}

TargetPosition TargetRecord::Get() {
  std::lock_guard lock(m_lock);
  return m_position;
}

void TargetRecord::Reset() {
  std::lock_guard lock(m_lock);
  m_position = {};
}

}  // namespace orvo::robot
