#pragma once
// rotate: turns in place by an angle.
//
// The turn is tracked by summing the heading changes of the steps (so turns beyond half a
// circle work). The angular velocity is proportional to what remains, reaching the full speed
// maxW at turnFactor radians before the end, never below 5 degrees/s; once the robot has
// crossed the target the gain drops to 20 degrees/s per turnFactor for the way back. It stops,
// reporting success, within 2 degrees of the target. Every turn is asked 1.1 percent larger
// than given (1.0111...), which makes up for the turn that the wheels' slip loses.
//
// Tuning in config.txt [rotate] (taken raw, radians): max_velocity, turn_factor,
// bearing_threshold (shown only; the step uses its fixed 2 degrees). Start turn: [debug]
// rotation (degrees) when present and not 0. Its fields are guarded by a lock of its own.

#include <mutex>

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;

class Rotate2Controller final : public MotionController {
 public:
  static constexpr double kSlowGain = 0.3490658503988659;    // [rad/s], 20 degrees
  static constexpr double kNearZone = 0.7853981633974483;    // [rad], 45 degrees
  static constexpr double kStopZone = 0.03490658503988659;   // [rad], 2 degrees
  static constexpr double kMinSpeed = 0.08726646259971647;   // [rad/s], 5 degrees
  static constexpr double kTurnScale = 1.011111111111111;    // asked of every turn
  static constexpr double kAccel = 70.0;                     // [cm/s^2] and [rad/s^2]
  static constexpr double kStopAccel = 20.0;                 // [cm/s^2], least at the stop

  Rotate2Controller(const char* name, ConfigFile& config);

  // Arms a turn of `degrees` (positive: counter-clockwise).
  void SetRotation(double degrees);
  // The full angular speed [deg/s].
  void SetMaxW(double degreesPerSecond);

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;
  void Report(const RobotState* state, std::string* text) override;
  const char* GetParameterName(int index) const override;
  // "rotation" (degrees), "maxVelocity" (rad/s), "turnFactor" (rad, above 0).
  int SetParameter(const char* name, const char* text) override;

  double MaxW() const;
  double Rotation() const;

 private:
  bool Stop(RobotState* state);

  mutable std::mutex m_lock;
  double m_maxW;              // [rad/s]
  double m_turnFactor;        // [rad]
  double m_bearingThreshold;  // [rad], shown only
  double m_rotated = 0.0;     // [rad] turned so far
  double m_rotation = 0.0;    // [rad] to turn
  double m_lastTheta = 0.0;
  double m_theta = 0.0;
  bool m_first = false;
  bool m_active = false;
  bool m_positiveSide = false;
  bool m_near = false;
  bool m_crossed = false;
};

}  // namespace orvo::robot
