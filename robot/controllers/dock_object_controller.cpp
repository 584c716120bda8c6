/*
 * Turns the object tracker's current estimate into wheel speeds once per control cycle, carrying
 * no plan from one cycle to the next. Start resets the tracker; after that each Step fetches a
 * track, derives the distance error and bearing, and either ends through Halt or steers. The
 * tuning members are read from the configuration at construction, and a value replaced through
 * SetParameter counts from the next Step.
 */
#include "robot/controllers/dock_object_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "robot/config_file.h"
#include "robot/config_keys.h"
#include "robot/controllers/parameter_text.h"
#include "robot/object_tracker.h"
#include "robot/report_text.h"

namespace orvo::robot {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr const char* kParameterNames[] = {"maxVelocity", "accelFactor",   "speedFactor",
                                           "turnFactor",  "stopDistance",  "stopThreshold",
                                           "trackTime"};

}  // namespace

DockObjectController::DockObjectController(const char* name, ConfigFile& config,
                                           ObjectTracker& tracker)
    : MotionController(name),
      m_tracker(tracker),
      m_maxVelocity(config.Read(config::kDockObject.maxVelocity)),
      m_stopDistance(config.Read(config::kDockObject.stopDistance)),
      m_accelFactor(config.Read(config::kDockObject.accelFactor)),
      m_speedFactor(config.Read(config::kDockObject.speedFactor)),
      m_turnFactor(config.Read(config::kDockObject.turnFactor)),
      m_stopThreshold(config.Read(config::kDockObject.stopThreshold)),
      m_trackTime(config.Read(config::kDockObject.trackTime)) {}

void DockObjectController::Start(RobotState*) { m_tracker.Reset(); }

// Returns true so that Step can pass the result straight on and the zero speeds reach the motors.
bool DockObjectController::Halt(RobotState* state, RobotStatus status) {
  state->vL = state->vR = 0.0;
  state->aL = state->aR = kAccel;
  state->status = status;
  return true;
}

bool DockObjectController::Step(RobotState* state) {
  state->status = RS_EXECUTING;
  const Pose pose{state->x, state->y, state->theta};
  const ObjectTrack track = m_tracker.Get(&pose);
  m_distanceError = track.distance - m_stopDistance;
  m_bearing = track.bearing;
  m_targetX = track.x;
  m_targetY = track.y;
  double v = std::fabs(m_distanceError) * m_speedFactor / kSpeedDivisor;

  // Both endings come before m_velocity is assigned, so after a halt Report still shows the speed
  // of the last driving step.
  if (state->adR == 0) return Halt(state, RS_SUCCESS);
  // The reading flag is not reported by every board: docked is also the object in view at the
  // stop distance.
  if (track.found && std::fabs(m_distanceError) <= m_stopThreshold) {
    return Halt(state, RS_SUCCESS);
  }
  // Up to here v is a magnitude. With speedFactor 1 and a stop distance of 20, a distance of 60
  // gives 40 / 5 = 8 cm/s, and a distance of 15 gives 1, which becomes -10.
  if (m_distanceError < 0.0 && track.found) v = -(v * kBackAwayFactor);
  m_velocity = v;
  const double k = kSteerGain * m_turnFactor * m_bearing;
  // A positive bearing slows the left wheel and speeds up the right: below the limit, v = 8 and k
  // = 1.4 give 6.6 and 9.4. std::clamp needs ordered bounds, so m_maxVelocity must not be
  // negative.
  state->vL = std::clamp(v - k, -m_maxVelocity, m_maxVelocity);
  state->vR = std::clamp(v + k, -m_maxVelocity, m_maxVelocity);
  state->aL = state->aR = kAccel;
  // The unsigned difference stays right when the millisecond timer wraps. The status remains
  // RS_EXECUTING, so a new sighting sets the robot moving again.
  if (!track.found &&
      static_cast<std::uint32_t>(state->timeStamp - track.timeStamp) * 0.001 > m_trackTime) {
    state->vL = state->vR = 0.0;
  }
  return true;
}

// The distance shown is the error against the stop distance.
void DockObjectController::Report(const RobotState*, std::string* text) {
  AppendReport(text, "velocity:  %lg\r\n", m_velocity);
  AppendReport(text, "distance:  %lg\r\n", m_distanceError);
  AppendReport(text, "bearing:  %lg\r\n", m_bearing * kRadToDeg);
  AppendReport(text, "x:  %0.2lf\r\n", m_targetX);
  AppendReport(text, "y:  %0.2lf\r\n\r\n", m_targetY);
  AppendReport(text, "maxVelocity:  %lg\r\n", m_maxVelocity);
  AppendReport(text, "accelFactor:  %lg\r\n", m_accelFactor);
  AppendReport(text, "speedFactor:  %lg\r\n", m_speedFactor);
  AppendReport(text, "turnFactor:  %lg\r\n", m_turnFactor);
  AppendReport(text, "stopDistance:  %lg\r\n", m_stopDistance);
  AppendReport(text, "stopThreshold:  %lg\r\n", m_stopThreshold);
  AppendReport(text, "trackTime:  %lg\r\n", m_trackTime);
}

const char* DockObjectController::GetParameterName(int index) const {
  return ListedName(kParameterNames, index);
}

int DockObjectController::SetParameter(const char* name, const char* text) {
  const NamedValue values[] = {
      {"maxVelocity", &m_maxVelocity},   {"accelFactor", &m_accelFactor},
      {"speedFactor", &m_speedFactor},   {"turnFactor", &m_turnFactor},
      {"stopDistance", &m_stopDistance}, {"stopThreshold", &m_stopThreshold},
      {"trackTime", &m_trackTime}};
  return SetNamedValue(Name().c_str(), values, name, text);
}

}  // namespace orvo::robot
