#include "sim/motion_axis.h"

#include <algorithm>

namespace orvo::sim {
namespace {

// One cycle of velocity contouring: the velocity after the cycle.
std::int64_t NextVelocity(std::int64_t v, std::int64_t target, std::int64_t acc,
                          std::int64_t dec) {
  if (v < target) {
    if (v < 0) return std::min(v + dec, std::min<std::int64_t>(target, 0));  // slowing reverse
    return std::min(v + acc, target);
  }
  if (v > target) {
    if (v > 0) return std::max(v - dec, std::max<std::int64_t>(target, 0));  // slowing forward
    return std::max(v - acc, target);
  }
  return v;
}

}  // namespace

void MotionAxis::Step(std::uint64_t cycles) {
  if (m_active.profileMode != kVelocityContouring) {
    m_velocity = 0;
    return;
  }
  const std::int64_t target = m_active.velocity;
  const std::int64_t acc = m_active.acceleration;
  const std::int64_t dec = m_active.deceleration;
  // Ramp cycle by cycle; once the velocity holds (reached, or no rate to change it), the rest
  // of the span is a straight line.
  while (cycles > 0) {
    const std::int64_t next = NextVelocity(m_velocity, target, acc, dec);
    if (next == m_velocity) break;
    m_velocity = next;
    m_position += m_velocity;
    --cycles;
  }
  m_position += m_velocity * static_cast<std::int64_t>(cycles);
}

std::int32_t MotionAxis::CommandedPosition() const {
  // Floor division by 65536, then the processor's 32-bit wrap-around.
  const std::int64_t counts = m_position >> 16;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(counts));
}

std::int32_t MotionAxis::CommandedVelocity() const {
  return static_cast<std::int32_t>(m_velocity);
}

}  // namespace orvo::sim
