#pragma once
// Dead reckoning of the two-wheeled robot from the positions of its wheels.
//
// The two wheels are read one after the other, so the right reading comes a little later than
// the left one. The heading therefore uses the right wheel's position interpolated to the time
// of the left reading (linearly between the previous and the current right reading), while the
// position advances by the mean travel of the wheels along the heading at the middle of the
// step:
//   ds = (dL + dR) / 2,  x += cos(theta + (dR - dL) / (2 b)) ds,  y += sin(...) ds,
//   theta += (dRc - dL) / b                                       (b: the wheel base)
// where dRc is the change of the time-aligned right position. The velocities are the aligned
// changes over the time between the left readings.

#include <cstdint>

namespace orvo::robot {

class WheelOdometry {
 public:
  explicit WheelOdometry(double wheelBase) : m_wheelBase(wheelBase) {}

  // Back to the origin, at rest, with no earlier reading.
  void Reset();

  // One step from the left position [cm] read at `leftTime` and the right position read at
  // `rightTime` (timer ms, 32-bit with wrap-around). When no time passed since the previous
  // left reading the velocities keep their previous values.
  void Update(double left, std::uint32_t leftTime, double right, std::uint32_t rightTime);

  double X() const { return m_x; }                              // [cm]
  double Y() const { return m_y; }                              // [cm]
  double Theta() const { return m_theta; }                      // [rad] in (-pi, pi]
  double LinearVelocity() const { return m_linearVelocity; }    // [cm/s]
  double AngularVelocity() const { return m_angularVelocity; }  // [rad/s]

 private:
  double m_wheelBase;  // [cm]
  double m_previousLeft = 0.0;
  double m_previousRight = 0.0;
  double m_previousAlignedRight = 0.0;  // right position at the previous left reading's time
  std::uint32_t m_lastLeftTime = 0;
  std::uint32_t m_lastRightTime = 0;
  bool m_haveReading = false;
  double m_x = 0.0;
  double m_y = 0.0;
  double m_theta = 0.0;
  double m_linearVelocity = 0.0;
  double m_angularVelocity = 0.0;
};

}  // namespace orvo::robot
