/*
 * Steers by the colour tracker's latest blob, testing the goal area first, then the time-out, then
 * the one-second wait. SetGoal has to run before stepping, since it starts the time-out; Start
 * does nothing.
 */
#include "robot/controllers/goto_color_controller.h"

#include <algorithm>
#include <cmath>

#include "robot/color_tracker.h"
#include "robot/config_keys.h"
#include "robot/controllers/wheel_speeds.h"

namespace orvo::robot {

GotoColor::GotoColor(const char* name, ColorTracker& tracker,
                     const platform::MonotonicClock& clock)
    : MotionController(name), m_tracker(tracker), m_clock(clock) {}

void GotoColor::SetGoal(double area, double timeout) {
  // The upper limit keeps the conversion to unsigned defined. A goal of 0 or less is met by any
  // detected blob.
  m_goalArea = area > 0.0 ? static_cast<unsigned>(std::min(area, 4294967295.0)) : 0u;
  m_timeout = timeout;
  m_lastSeen = m_clock.TimerMs();
}

void GotoColor::SetSpeeds(double maxV, double maxWDegrees) {
  if (maxV != 0.0) m_maxV = maxV;
  if (maxWDegrees != 0.0) m_maxW = maxWDegrees * config::kDegree;
}

void GotoColor::Start(RobotState*) {}

bool GotoColor::Halt(RobotState* state, RobotStatus status) {
  state->vL = state->vR = 0.0;
  state->aL = state->aR = kAccel;
  state->status = status;
  return true;
}

bool GotoColor::Step(RobotState* state) {
  state->status = RS_EXECUTING;
  const ColorTrack track = m_tracker.Get();
  m_bearing = track.bearing;
  if (track.detected) {
    m_lastSeen = track.timeStamp;
    if (track.area >= m_goalArea) return Halt(state, RS_SUCCESS);
  }
  // Signed, so a sighting stamped 20 ms after the state gives -20 instead of a huge age.
  const auto e = static_cast<std::int32_t>(state->timeStamp - m_lastSeen);
  if (e > m_timeout * 1000.0) return Halt(state, RS_FAILED);
  if (e > kWaitAfterMs || !track.detected) return Halt(state, RS_EXECUTING);
  // A bearing of a quarter of the field of view gives half of m_maxW.
  const double w =
      track.fieldOfView > 0.0 ? 2.0 * m_bearing / track.fieldOfView * m_maxW : 0.0;
  SteerWheels(m_maxV, w, kAccel, kAccel, state);
  return true;
}

}  // namespace orvo::robot
