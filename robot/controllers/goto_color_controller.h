#pragma once
// goto_color: drives toward the largest blob of the colour tracker's colour at maxV, turning
// by the blob's bearing (full turning maxW at the image edge), and ends (8) once the blob's box
// covers the goal area. It waits with the wheels stopped while the last sighting is over 1 s
// old, and fails (9) after the time-out without a sighting. No tuning keys; no lock of its own.

#include <cstdint>

#include "platform/clock.h"
#include "robot/controllers/motion_controller.h"

namespace orvo::robot {

class ColorTracker;

class GotoColor final : public MotionController {
 public:
  static constexpr double kAccel = 70.0;
  static constexpr std::int32_t kWaitAfterMs = 1000;

  GotoColor(const char* name, ColorTracker& tracker, const platform::MonotonicClock& clock);

  // Goal area [pixels, a whole number] and time-out [s]; the sight timing starts now.
  void SetGoal(double area, double timeout) override;
  // maxV [cm/s] and maxW [deg/s], each when not 0.
  void SetSpeeds(double maxV, double maxWDegrees);
  unsigned GoalArea() const { return m_goalArea; }

  bool Step(RobotState* state) override;
  void Start(RobotState* state) override;

 private:
  bool Halt(RobotState* state, RobotStatus status);

  ColorTracker& m_tracker;
  const platform::MonotonicClock& m_clock;
  double m_maxV = 10.0;                 // [cm/s]
  double m_maxW = 0.3490658503988659;   // [rad/s]
  double m_bearing = 0.0;
  std::uint32_t m_lastSeen = 0;  // timer ms
  unsigned m_goalArea = 0;       // [pixels]
  double m_timeout = 0.0;        // [s]
};

}  // namespace orvo::robot
