#pragma once
// A simulated two-wheeled base for the controllers' own tests, stepped in lock-step with them
// on a virtual clock: each wheel moves toward the velocity it was last sent at the motors'
// acceleration, the positions are integrated in 1 ms slices, and the pose comes from the same
// dead reckoning as the hardware layer's.

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "robot/controllers/motion_controller.h"
#include "robot/robot_state.h"
#include "robot/wheel_odometry.h"

namespace orvo::robot::testing {

class LockStepBase {
 public:
  static constexpr double kWheelBase = 38.0;      // [cm]
  static constexpr double kAcceleration = 70.0;   // [cm/s^2], what reaches the motors
  static constexpr std::uint32_t kStepMs = 10;

  explicit LockStepBase(platform::VirtualClock& clock) : m_clock(clock) {}

  // The state record of a control cycle, as the control step fills it before the controller
  // (the velocities last sent among them).
  RobotState State() const;
  // Sends the wheel velocities [cm/s].
  void Send(double vL, double vR);
  // Lets `ms` of motion pass on the clock.
  void Run(std::uint32_t ms);

  // One control cycle: the controller steps on the current state, its outputs are sent when it
  // asks, then a period passes. The state the controller left.
  RobotState Cycle(MotionController& controller, bool* sent = nullptr);
  // Cycles until the controller reports a status of 8 or more (or `maxCycles`); every state.
  std::vector<RobotState> RunToEnd(MotionController& controller, int maxCycles = 5000);

  double X() const { return m_odometry.X(); }
  double Y() const { return m_odometry.Y(); }
  double Theta() const { return m_odometry.Theta(); }

 private:
  platform::VirtualClock& m_clock;
  WheelOdometry m_odometry{kWheelBase};
  double m_targetL = 0.0, m_targetR = 0.0;      // [cm/s] last sent
  double m_velocityL = 0.0, m_velocityR = 0.0;  // [cm/s] now
  double m_positionL = 0.0, m_positionR = 0.0;  // [cm]
};

}  // namespace orvo::robot::testing
