#pragma once
// follow_object and goto_object: drive toward the object that the object tracker follows;
// goto_object stops at a distance from it.
//
// Each step takes the track (re-derived from the step's pose, so that a lost object is still
// steered at by dead reckoning): the forward command is the distance error (distance minus the
// stop distance) over 100 cm, limited to +-1 and never below 0.3 in magnitude unless exactly
// 0, times maxV; the turn command is the bearing over 20 degrees, limited to +-1, times maxW.
// Within stopThreshold of the stop distance goto_object ends (8) while the object is in view;
// follow_object only stops driving forward. Without a sighting for trackTime the robot stops,
// and searches (status 2, turning at 20 degrees/s) once the sighting is 2 s old, or, before a
// first sighting, reports 2 once the command is trackTime old and turns once it is 5 s old; the command fails (9) after the lost time-out
// (plus the search time before a first sighting).
//
// Tuning in config.txt [follow_object] or [goto_object] (raw): stop_distance, accel_factor,
// speed_factor, turn_factor, stop_threshold, track_time. Without a lock of its own: set up and
// stepped with the robot mutex held.

#include <cstdint>

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;
class ObjectTracker;

class SimpleController final : public MotionController {
 public:
  static constexpr double kFullSpeedDistance = 100.0;  // [cm]
  static constexpr double kMinForward = 0.3;           // of maxV
  static constexpr double kFullTurnBearing = 0.3490658503988659;  // [rad], 20 degrees
  static constexpr double kSearchW = 0.3490658503988659;          // [rad/s], 20 degrees/s
  static constexpr double kLostSearchAfter = 2.0;      // [s] without a sighting
  static constexpr double kFirstSearchAfter = 5.0;     // [s] of the command without a sighting
  static constexpr double kDefaultLostTimeout = 30.0;  // [s]

  SimpleController(const char* name, ConfigFile& config, ObjectTracker& tracker, bool gotoFlag);

  // Each when not 0.
  void SetStop(double stopDistance, double stopThreshold);
  // maxV [cm/s] when not 0; maxW [rad/s].
  void SetSpeeds(double maxV, double maxW);
  // The sight timing starts now: fail after `lostTimeout` [s] without a sighting, plus
  // `searchTime` [s] before the first.
  void SetTimes(double lostTimeout, double searchTime, std::uint32_t now);
  // Back from an obstacle avoidance: the sight timing starts again at `now`.
  void Reacquire(std::uint32_t now);

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;
  void Report(const RobotState* state, std::string* text) override;
  const char* GetParameterName(int index) const override;
  // "maxV" (also "maxVelocity", the listed name), "maxW", "accelFactor", "speedFactor",
  // "turnFactor", "stopDistance", "stopThreshold", "trackTime".
  int SetParameter(const char* name, const char* text) override;

  double StopDistance() const { return m_stopDistance; }
  double StopThreshold() const { return m_stopThreshold; }
  double MaxV() const { return m_maxV; }
  double MaxW() const { return m_maxW; }
  double LostTimeout() const { return m_lostTimeout; }
  double SearchTime() const { return m_searchTime; }

 private:
  std::uint32_t SightingAge(std::uint32_t sighting) const;

  ObjectTracker& m_tracker;
  const bool m_goto;
  double m_stopDistance;   // [cm]
  double m_accelFactor;
  double m_speedFactor;
  double m_turnFactor;
  double m_stopThreshold;  // [cm]
  double m_trackTime;      // [s]
  double m_lostTimeout = kDefaultLostTimeout;  // [s]
  double m_searchTime = 0.0;                   // [s]
  double m_maxV = 10.0;                        // [cm/s]
  double m_maxW = 0.3490658503988659;          // [rad/s]
  double m_searchW = 0.0;                      // [rad/s]
  std::uint32_t m_lastSeen = 0;   // timer ms (0: not seen)
  std::uint32_t m_startTime = 0;  // timer ms
  double m_distanceError = 0.0;
  double m_bearing = 0.0;
  double m_targetX = 0.0;
  double m_targetY = 0.0;
};

}  // namespace orvo::robot
