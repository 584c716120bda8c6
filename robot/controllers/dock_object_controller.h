#pragma once
// dock_object: approaches the tracked object by steering each wheel: both wheels at the
// distance error (distance minus the stop distance) x speedFactor / 5 [cm/s], backing away ten
// times as fast when too close, differing by 2 x 7 x turnFactor x bearing, each limited to
// maxVelocity. It ends (8) when the object is in view within stopThreshold of the stop
// distance, or when the right wheel's reading flag reads 0. Without a sighting for trackTime
// the wheels stop.
//
// Tuning in config.txt [dock_object] (raw): max_velocity, stop_distance, accel_factor,
// speed_factor, turn_factor, stop_threshold, track_time. Without a lock of its own.

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;
class ObjectTracker;

class DockObjectController final : public MotionController {
 public:
  static constexpr double kSpeedDivisor = 5.0;
  static constexpr double kBackAwayFactor = 10.0;
  static constexpr double kSteerGain = 7.0;
  static constexpr double kAccel = 70.0;

  DockObjectController(const char* name, ConfigFile& config, ObjectTracker& tracker);

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;
  void Report(const RobotState* state, std::string* text) override;
  const char* GetParameterName(int index) const override;
  // The seven listed names.
  int SetParameter(const char* name, const char* text) override;

 private:
  bool Halt(RobotState* state, RobotStatus status);

  ObjectTracker& m_tracker;
  double m_maxVelocity;    // [cm/s]
  double m_stopDistance;   // [cm]
  double m_accelFactor;
  double m_speedFactor;
  double m_turnFactor;
  double m_stopThreshold;  // [cm]
  double m_trackTime;      // [s]
  double m_distanceError = 0.0;
  double m_bearing = 0.0;
  double m_targetX = 0.0;
  double m_targetY = 0.0;
  double m_velocity = 0.0;
};

}  // namespace orvo::robot
