/*
 * Turns pairs of wheel positions into a pose and velocities. Each update first brings the right
 * reading to the left reading's time, then takes the changes since the stored readings, and
 * finally moves the pose and derives the velocities from them.
 */
#include "robot/wheel_odometry.h"

#include <cmath>
#include <numbers>

namespace orvo::robot {

void WheelOdometry::Reset() { *this = WheelOdometry(m_wheelBase); }

void WheelOdometry::Update(double left, std::uint32_t leftTime, double right,
                           std::uint32_t rightTime) {
  // The right position at the time of the left reading.
  double alignedRight = right;
  // Unsigned subtraction keeps the spans right across the timer's wrap-around: 0x00000032 -
  // 0xFFFFFFCE gives 100 ms.
  const std::uint32_t sinceRight = leftTime - m_lastRightTime;
  const std::uint32_t rightSpan = rightTime - m_lastRightTime;
  // The raw right position stands on the first reading, when the left reading is not later than
  // the previous right one, and when a zero span would divide by zero.
  if (m_haveReading && static_cast<std::int32_t>(sinceRight) > 0 && rightSpan != 0) {
    alignedRight = m_previousRight + static_cast<double>(sinceRight) *
                                         (right - m_previousRight) /
                                         static_cast<double>(rightSpan);
  }

  const double dLeft = left - m_previousLeft;
  const double dRight = right - m_previousRight;
  const double ds = (dLeft + dRight) / 2.0;
  const double dAlignedRight = alignedRight - m_previousAlignedRight;
  const std::uint32_t dtMs = leftTime - m_lastLeftTime;

  m_previousLeft = left;
  m_previousRight = right;
  m_previousAlignedRight = alignedRight;
  m_lastLeftTime = leftTime;
  m_lastRightTime = rightTime;
  m_haveReading = true;

  const double dTheta = (dRight - dLeft) / m_wheelBase;
  m_x += std::cos(m_theta + dTheta / 2.0) * ds;
  m_y += std::sin(m_theta + dTheta / 2.0) * ds;
  m_theta += (dAlignedRight - dLeft) / m_wheelBase;
  // A single correction suffices as long as one step turns by at most a full turn.
  if (m_theta > std::numbers::pi) {
    m_theta -= 2.0 * std::numbers::pi;
  } else if (m_theta < -std::numbers::pi) {
    m_theta += 2.0 * std::numbers::pi;
  }

  if (dtMs == 0) return;  // no time passed: the previous velocities stand
  const double dt = static_cast<double>(dtMs);
  m_linearVelocity = (dLeft + dAlignedRight) * 1000.0 / (2.0 * dt);
  m_angularVelocity = (dAlignedRight - dLeft) / m_wheelBase * 1000.0 / dt;
}

}  // namespace orvo::robot
