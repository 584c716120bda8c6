#pragma once
// face_object and face_color: turn in place until the object (object tracker) or the largest
// blob of the colour (colour tracker) is straight ahead.
//
// Until the target has been seen once, the robot searches: it turns at full speed between two
// limits relative to its heading at the first step (or always clockwise when the limits are
// equal), and fails (9) once it has turned by more than the search limit without a sighting.
// After a sighting it turns toward the target's bearing, w = bearing / 20 degrees x maxW
// limited to maxW, and ends (8) once the bearing is within stopThreshold.
//
// Tuning in config.txt [face_object] or [face_color]: max_velocity, accel_factor (shown only),
// stop_threshold (raw rad), track_time (s), first_stop and second_stop (degrees); face_object
// also turn_factor (its maxW, raw rad/s). Without a lock of its own: set up and stepped with the
// robot mutex held.

#include <cstdint>

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;
class ObjectTracker;
class ColorTracker;
namespace config {
struct FaceKeys;
}

class FaceController : public MotionController {
 public:
  static constexpr double kFullTurnBearing = 0.3490658503988659;  // [rad], 20 degrees
  static constexpr double kAccel = 70.0;

  // A new facing: limits and flags cleared; then each of threshold, first and second stop
  // [rad] set when not 0; maxW [rad/s] and the search limit [rad] set.
  void Arm(double threshold, double firstStop, double secondStop, double maxW,
           double searchLimit);

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;
  void Report(const RobotState* state, std::string* text) override;
  const char* GetParameterName(int index) const override;
  // "maxVelocity", "accelFactor", "maxW" (face_color also its listed "turnFactor"),
  // "stopThreshold", "trackTime".
  int SetParameter(const char* name, const char* text) override;

  double StopThreshold() const { return m_stopThreshold; }
  double MaxW() const { return m_maxW; }
  double FirstStop() const { return m_firstStop; }
  double SecondStop() const { return m_secondStop; }
  double SearchLimit() const { return m_searchLimit; }

 protected:
  struct Sight {
    bool found = false;
    double bearing = 0.0;         // [rad]
    std::uint32_t timeStamp = 0;  // timer ms of the last sighting
  };

  FaceController(const char* name, ConfigFile& config, const config::FaceKeys& keys, double maxW,
                 const char* const* parameterNames);
  virtual Sight Look(const RobotState& state) = 0;
  virtual void ResetTracker() = 0;

 private:
  bool Halt(RobotState* state, RobotStatus status);
  double SearchBearing(const RobotState& state, const Sight& sight);

  const char* const* m_parameterNames;
  double m_maxVelocity;
  double m_accelFactor;
  double m_stopThreshold;  // [rad]
  double m_maxW;           // [rad/s]
  double m_trackTime;      // [s]
  double m_firstStop;      // [rad] relative to the start heading
  double m_secondStop;     // [rad]
  double m_searchLimit = 0.0;  // [rad] of turning without a sighting
  double m_initialTheta = 0.0;
  double m_lastTheta = 0.0;
  double m_rotated = 0.0;
  double m_bearing = 0.0;
  int m_curDir = 0;
  bool m_started = false;
  bool m_everAcquired = false;
  bool m_fresh = false;
  bool m_lastDetected = false;
};

class FaceObjectController final : public FaceController {
 public:
  FaceObjectController(const char* name, ConfigFile& config, ObjectTracker& tracker);

 private:
  Sight Look(const RobotState& state) override;
  void ResetTracker() override;
  ObjectTracker& m_tracker;
};

class FaceColorController final : public FaceController {
 public:
  FaceColorController(const char* name, ConfigFile& config, ColorTracker& tracker);

 private:
  Sight Look(const RobotState& state) override;
  void ResetTracker() override;
  ColorTracker& m_tracker;
};

}  // namespace orvo::robot
