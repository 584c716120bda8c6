#pragma once
// What the control step asks of the camera-based detectors: the collision detector (the robot
// has no bumper; a camera image that stops changing while the wheels turn means the robot is
// stuck) and the visual obstacle detector (free floor ahead, with a steering word). The
// detectors are fed by the camera threads and implement these interfaces; the robot core is
// handed them in RobotServices. Without them the control step runs no collision reaction and
// no obstacle avoidance.

namespace orvo::robot {

class CollisionSensor {
 public:
  virtual ~CollisionSensor() = default;
  // Collision detection is switched on for the running motion.
  virtual bool IsEnabled() const = 0;
  // True once when a collision has been seen (asked once per control step while enabled).
  virtual bool Detect() = 0;
};

class ObstacleSensor {
 public:
  virtual ~ObstacleSensor() = default;
  // The avoidance switch of the running motion.
  virtual bool IsAvoidanceEnabled() const = 0;
  // True when an obstacle is ahead; `speed` [cm/s] and `turn` [deg/s, positive to the left]
  // are the steering that avoids it.
  virtual bool GetSteering(double* speed, double* turn) = 0;
};

}  // namespace orvo::robot
