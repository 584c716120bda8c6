#pragma once
// move_vw: drives at a commanded linear velocity v [cm/s] and angular velocity w [rad/s] and
// reports success (8) once the wheels run at them and the boards have been told them (so that
// a stop given while the wheels have barely started still reaches the boards); manual driving
// uses it. The wheel
// accelerations are chosen so that the linear change takes |dv| / av and the angular change
// |dw| / aw, both wheels arriving together; unlike the common conversion they keep their sign.
//
// Start values from config.txt [debug]: vw_controller_v (cm/s), vw_controller_w (deg/s),
// vw_controller_av (cm/s^2) and vw_controller_aw (deg/s^2); the controller starts armed only
// when both accelerations from the file are above 0. Its fields are guarded by a lock of its
// own.

#include <mutex>

#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ConfigFile;

class VWController final : public MotionController {
 public:
  static constexpr double kMinLinearAccel = 5.0;                     // [cm/s^2]
  static constexpr double kMinAngularAccel = 0.3490658503988659;     // [rad/s^2], 20 degrees
  static constexpr double kLinearTolerance = 0.5;                    // [cm/s]
  static constexpr double kAngularTolerance = 0.008726646259971648;  // [rad/s], 0.5 degrees

  VWController(const char* name, ConfigFile& config);

  // Arms the controller: v [cm/s]; w [deg/s]; av [cm/s^2], at least 5; aw [deg/s^2], at least
  // 20 degrees/s^2.
  void SetVW(double v, double wDegrees, double av, double awDegrees);

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;
  const char* GetParameterName(int index) const override;
  // "v,w" (v and w, doubling as the accelerations) and "v,w,av,aw".
  int SetParameter(const char* name, const char* text) override;

 private:
  std::mutex m_lock;
  double m_v = 0.0;    // [cm/s]
  double m_w = 0.0;    // [rad/s]
  double m_av = 0.0;   // [cm/s^2]
  double m_aw = 0.0;   // [rad/s^2]
  double m_half = 0.0;  // half the wheel base [cm], from the last step
  bool m_active = false;
};

}  // namespace orvo::robot
