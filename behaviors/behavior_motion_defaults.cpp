/*
 * Supplies the motion settings that new behaviours start with, as whole numbers taken from the
 * robot core and the detector thresholds. A single cache holds the values together with the
 * function that reads them, both guarded by one mutex. GetBehaviorMotionDefaults fills the cache
 * on demand, and replacing the source clears it so that the next call reads again.
 */
#include "behaviors/behavior_motion_defaults.h"

#include <climits>
#include <cmath>
#include <mutex>

#include "robot/robot.h"

namespace orvo::behaviors {
namespace {

// Truncates toward zero, clamped to the int range (a NaN gives 0).
int Truncate(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// The process's own source: the robot core, and the detectors as they are at start (the
// camera detectors are not part of this build yet).
BehaviorMotionDefaults ReadFromProcessRobot() {
  return ReadBehaviorMotionDefaults(*robot::CRobot::Instance(), DetectorDefaults{});
}

struct DefaultsCache {
  std::mutex lock;
  BehaviorMotionDefaultsSource source;
  BehaviorMotionDefaults values;
};

DefaultsCache& Cache() {
  // Built at the first call; C++ makes that initialisation thread-safe.
  static DefaultsCache cache;
  return cache;
}

}  // namespace

BehaviorMotionDefaults ReadBehaviorMotionDefaults(const robot::CRobot& robot,
                                                  const DetectorDefaults& detectors) {
  const robot::MotionSpeeds& speeds = robot.m_speeds;
  BehaviorMotionDefaults values;
  values.angularFixed = Truncate(speeds.fixedAngular.load());
  values.angularFaceColor = Truncate(speeds.faceColorAngular.load());
  values.angularDriveToColor = Truncate(speeds.driveToColorAngular.load());
  values.angularFaceObject = Truncate(speeds.faceObjectAngular.load());
  values.angularDriveToObject = Truncate(speeds.driveToObjectAngular.load());
  values.linearFixed = Truncate(speeds.fixedLinear.load());
  values.linearDriveToColor = Truncate(speeds.driveToColorLinear.load());
  values.linearDriveToObject = Truncate(speeds.driveToObjectLinear.load());
  values.powerStopped = Truncate(robot.GetStoppedPower());
  values.powerMoving = Truncate(robot.GetMovingPower());
  // The initial tolerance of 5.0 becomes 50.
  values.avoidanceTolerance = Truncate(detectors.obstacleTolerance * 10.0);
  values.standoffDistance = Truncate(robot.GetStandoffDistance());
  values.standoffColorPercentage = Truncate(robot.GetStandoffColorFraction() * 100.0);
  values.bumpSensitivity = Truncate(detectors.collisionThreshold);
  return values;
}

BehaviorMotionDefaults GetBehaviorMotionDefaults() {
  DefaultsCache& cache = Cache();
  std::lock_guard lock(cache.lock);
  // A fixed angular speed of 0 doubles as the mark for "not read yet".
  if (cache.values.angularFixed == 0) {
    // The source runs with the lock held, so it must not call back into GetBehaviorMotionDefaults
    // or SetBehaviorMotionDefaultsSource: the mutex is not recursive.
    cache.values = cache.source ? cache.source() : ReadFromProcessRobot();
  }
  return cache.values;
}

void SetBehaviorMotionDefaultsSource(BehaviorMotionDefaultsSource source) {
  DefaultsCache& cache = Cache();
  std::lock_guard lock(cache.lock);
  cache.source = std::move(source);
  cache.values = BehaviorMotionDefaults{};
}

}  // namespace orvo::behaviors
