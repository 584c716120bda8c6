#pragma once
// goto_xy: drives to a point, or a distance straight ahead or back.
//
// Each step aims at the target with a linear velocity proportional to the distance (full speed
// maxV from 50 cm away, never below minV) and an angular velocity proportional to the bearing
// (full turning maxW from 30 degrees off), no steering in the last 20 cm. It stops, reporting
// success, closer than stopThreshold, or once it has driven past the target: within 50 cm, after
// having had the target ahead, the target falls behind (|bearing| > 90 degrees).
//
// Tuning in config.txt [goto_xy] (taken raw, angles in radians): max_velocity, min_velocity,
// max_w, stop_threshold, bearing_threshold (shown only). Start target: [debug] target_x and
// target_y when either is present and not 0. Without a lock of its own: it is set up and stepped
// with the robot mutex held.

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;
class TargetRecord;

class XY2Controller final : public MotionController {
 public:
  static constexpr double kFullSpeedDistance = 50.0;  // [cm]
  static constexpr double kFullTurnBearing = 0.5235987755982988;  // [rad], 30 degrees
  static constexpr double kNoSteeringDistance = 20.0;  // [cm]
  static constexpr double kPassedWithin = 50.0;        // [cm]
  static constexpr double kAccel = 70.0;               // [cm/s^2] and [rad/s^2] of the steps
  static constexpr double kStopAccel = 20.0;           // [cm/s^2], least reported at the stop

  XY2Controller(const char* name, ConfigFile& config, TargetRecord& targetRecord);

  // The point (x ahead, y to the left) [cm] relative to the pose recorded by Start; `backward`
  // is honoured only for a point straight ahead or behind (y = 0).
  void SetTarget(double x, double y, bool backward);
  // The point in the odometry frame [cm].
  void SetTargetAbs(double x, double y);
  // Drives `d` [cm] along the heading of the first step (negative: behind).
  void DriveDistance(double d, bool backward);
  // maxV [cm/s] and maxW [deg/s], each only when not 0.
  void SetSpeeds(double maxV, double maxWDegrees);
  // [cm] to the target in the last step.
  double DistanceToTarget() const { return m_distance; }

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;
  void Report(const RobotState* state, std::string* text) override;
  const char* GetParameterName(int index) const override;
  // "target(x,y)", "maxV", "minV", "maxW" (rad/s).
  int SetParameter(const char* name, const char* text) override;

  double MaxV() const { return m_maxV; }
  double MinV() const { return m_minV; }
  double MaxW() const { return m_maxW; }
  double StopThreshold() const { return m_stopThreshold; }

 private:
  bool Stop(RobotState* state);
  void Arm(bool hasTarget, bool distanceMode, bool backward);

  TargetRecord& m_targetRecord;
  double m_maxV;              // [cm/s]
  double m_minV;              // [cm/s]
  double m_maxW;              // [rad/s]
  double m_stopThreshold;     // [cm]
  double m_bearingThreshold;  // [rad], shown only
  double m_distance = 0.0;    // [cm] to the target, last step
  double m_minDistance = 1.0e12;
  double m_bearing = 0.0;     // [rad] to the target relative to the heading, last step
  double m_tx = 0.0;          // target in the odometry frame [cm]
  double m_ty = 0.0;
  double m_x0 = 0.0;          // pose recorded by Start, refreshed by every step
  double m_y0 = 0.0;
  double m_theta0 = 0.0;
  bool m_hasTarget = false;
  bool m_backward = false;
  bool m_distanceMode = false;
  bool m_aheadSeen = false;
  double m_driveDistance = 0.0;  // [cm] in distance mode
  int m_missCount = 0;           // shown in the report
};

}  // namespace orvo::robot
