#pragma once
// The defaults of a new behaviour's motion settings: the robot core's speeds, powers and
// stand-off values and the detectors' thresholds, read once per process and kept.
//
// The values are read through one source, which tests replace so that building a record never
// opens a serial port. The process's own source asks CRobot::Instance() (making the robot core
// when it does not exist yet).

#include <functional>

namespace orvo::robot {
class CRobot;
}

namespace orvo::behaviors {

struct BehaviorMotionDefaults {
  int angularFixed = 0;          // [deg/s]
  int angularFaceColor = 0;      // [deg/s]
  int angularDriveToColor = 0;   // [deg/s]
  int angularFaceObject = 0;     // [deg/s]
  int angularDriveToObject = 0;  // [deg/s]
  int linearFixed = 0;           // [cm/s]
  int linearDriveToColor = 0;    // [cm/s]
  int linearDriveToObject = 0;   // [cm/s]
  int powerStopped = 0;          // [percent]
  int powerMoving = 0;           // [percent]
  int bumpSensitivity = 0;       // the collision detector's threshold
  int avoidanceTolerance = 0;    // ten times the obstacle detector's tolerance
  int standoffDistance = 0;      // [cm]
  int standoffColorPercentage = 0;

  bool operator==(const BehaviorMotionDefaults&) const = default;
};

// What the camera detectors hold at start: the obstacle detector's tolerance and the collision
// detector's threshold.
struct DetectorDefaults {
  double obstacleTolerance = 5.0;
  double collisionThreshold = 50.0;
};

using BehaviorMotionDefaultsSource = std::function<BehaviorMotionDefaults()>;

// The cached defaults; the first call (and every call while the cached fixed angular speed is 0)
// reads them from the source. Any thread; the reading runs under a lock of its own.
BehaviorMotionDefaults GetBehaviorMotionDefaults();

// Replaces the source and empties the cache; an empty function restores the process's own
// source.
void SetBehaviorMotionDefaultsSource(BehaviorMotionDefaultsSource source);

// The fourteen values of a robot core and the detectors, each truncated toward zero.
BehaviorMotionDefaults ReadBehaviorMotionDefaults(const robot::CRobot& robot,
                                                  const DetectorDefaults& detectors);

}  // namespace orvo::behaviors
