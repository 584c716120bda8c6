#pragma once
// The controllers that the control step puts in place of the running one for a while; no
// command selects them.
//
// bump (BumpController, status 7 while it works): after a collision, drives both wheels back at
// the velocities they had, for one second, then stops with 12.
// obstacle (ObstacleController, status 5): steers by the obstacle detector's steering while an
// obstacle is in view, turning to one side for a whole avoidance episode; once the floor is free
// it turns on, then follows the detector's word straight ahead, as the control step tells it.
// target_marker (TargetMarking, status 6): turns back toward the last target position (the
// target record) once the obstacle is gone: in place for its first 4 s (counted from the first
// hand-over of an avoidance episode), then also driving at 8 cm/s, and ends (8) within 5
// degrees of the target's bearing.
//
// None has tuning keys or parameters. Without locks of their own: stepped with the robot mutex
// held.

#include <cstdint>

#include "platform/clock.h"
#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ObstacleSensor;
class TargetRecord;

class BumpController final : public MotionController {
 public:
  static constexpr std::uint32_t kBackOffMs = 1000;
  static constexpr double kAccel = 70.0;

  BumpController(const char* name, const platform::MonotonicClock& clock);

  // The wheel velocities [cm/s] at the collision: the back-off drives at their negation,
  // starting now.
  void SetGoal(double curVelL, double curVelR) override;
  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;

 private:
  const platform::MonotonicClock& m_clock;
  double m_reverseL = 0.0;  // [cm/s]
  double m_reverseR = 0.0;
  std::uint32_t m_startTime = 0;  // timer ms
};

class ObstacleController final : public MotionController {
 public:
  static constexpr double kAccel = 50.0;

  explicit ObstacleController(const char* name);

  // The detector whose steering it follows (the robot core hands over its own); none: the
  // wheels stop.
  void SetSensor(ObstacleSensor* sensor) { m_sensor = sensor; }
  // While the floor is free: false, it turns on to its side; true, it follows the detector's
  // word (straight ahead). Set by the control step.
  void SetDriveAhead(bool driveAhead) { m_driveAhead = driveAhead; }
  bool Step(RobotState* state) override;
  // Forgets the side it turned to: the control step starts it at each avoidance episode.
  void Start(RobotState* state) override;

 private:
  ObstacleSensor* m_sensor = nullptr;
  // The side of the episode's first turn (+1 left, -1 right, 0 none yet). The detector's word
  // flips between LEFT and RIGHT with a few degrees of heading in front of an obstacle; the
  // turn keeps the first side until the episode ends, so the robot goes round one way.
  int m_side = 0;
  double m_lastTurn = 0.0;
  bool m_driveAhead = false;
};

class TargetMarking final : public MotionController {
 public:
  static constexpr double kDoneBearing = 0.08726646259971647;   // [rad], 5 degrees
  static constexpr double kFullTurnBearing = 0.17453292519943295;  // [rad], 10 degrees
  static constexpr double kTurnOnlyTime = 4.0;                  // [s]
  static constexpr double kAccel = 50.0;

  TargetMarking(const char* name, TargetRecord& record, const platform::MonotonicClock& clock);

  // The time-out [s] (kept, not applied by the step); the turn-only time counts from now.
  void SetTimeout(double seconds);
  // Linear [cm/s] and maximum angular [rad/s] speed, each when not 0.
  void SetSpeeds(double linear, double angular);
  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;

 private:
  TargetRecord& m_record;
  const platform::MonotonicClock& m_clock;
  double m_linear = 8.0;                       // [cm/s]
  double m_maxW = 0.17453292519943295;         // [rad/s]
  double m_timeout = 30.0;                     // [s]
  std::uint32_t m_startTime = 0;               // timer ms
};

}  // namespace orvo::robot
