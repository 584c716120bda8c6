#pragma once
// The record that each control cycle fills and the robot core shares: odometry from the
// hardware layer, the controller's outputs and the command's status. Distances are
// centimetres, speeds cm/s, angles radians, times milliseconds of the 32-bit timer.

#include <cstdint>

namespace orvo::robot {

class MotionController;

// Codes 0 to 7 are progress states, 8 is success (and, as a command result, acceptance),
// 9 to 18 are failures.
enum RobotStatus : std::int32_t {
  RS_IDLE = 0,
  RS_EXECUTING = 1,
  RS_LOST_TARGET = 2,
  RS_PREEMPTED = 3,
  RS_RETRYING = 4,
  RS_AVOIDING = 5,
  RS_REACQUIRING = 6,
  RS_REACTING_TO_COLLISION = 7,
  RS_SUCCESS = 8,
  RS_FAILED = 9,
  RS_OBSTACLE_IN_WAY = 10,
  RS_REACQUIRE_FAILED = 11,
  RS_COLLIDED = 12,
  RS_INVALID_PARAMETERS = 13,
  RS_NO_HARDWARE = 14,
  RS_CHARGER_PLUGGED_IN = 15,
  RS_LAPTOP_POWER_LOW = 16,
  RS_ROBOT_BATTERY_LOW = 17,
  RS_LAPTOP_CHARGING = 18,
};

struct CommandOwner {
  std::uint32_t id = 0;
  std::uint32_t priority = 0;
};

struct RobotState {
  std::uint32_t timeStamp = 0;  // timer ms of this cycle's odometry reading
  double dt_interval = 0.0;     // [s] since the previous control cycle (0 in the first)
  double dt_control = 0.0;      // [s] this cycle took
  double controlInterval = 0.0;  // [s] the control period while a controller runs
  double spareL = 0.0;          // a second pair of per-wheel readings, never filled: always 0
  double spareR = 0.0;
  double posL = 0.0;            // [cm] wheel positions (the processors' commanded positions)
  double posR = 0.0;
  double curVelL = 0.0;         // [cm/s] commanded wheel velocities
  double curVelR = 0.0;
  double sentVelL = 0.0;        // [cm/s] the velocities the boards were last told (the targets
  double sentVelR = 0.0;        //   their profiles head for); NaN while a wheel's is uncertain
  std::uint8_t adL = 0;         // per-wheel reading flags
  std::uint8_t adR = 0;
  double x = 0.0;               // [cm] odometry pose in the frame of the last activation
  double y = 0.0;
  double theta = 0.0;           // [rad] in (-pi, pi]
  double linearVelocity = 0.0;   // [cm/s] measured by odometry
  double angularVelocity = 0.0;  // [rad/s] measured by odometry
  double wheelBase = 0.0;       // [cm]
  RobotStatus status = RS_IDLE;
  CommandOwner owner;
  double vL = 0.0;              // [cm/s] the controller's wheel velocities
  double vR = 0.0;
  double aL = 0.0;              // [cm/s^2] the controller's wheel accelerations (reported only)
  double aR = 0.0;
  MotionController* controller = nullptr;  // the controller of this cycle, or none
};

}  // namespace orvo::robot
