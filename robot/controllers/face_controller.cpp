/*
 * Turns the robot in place from sightings that the derived classes supply through Look, so one
 * Step serves both trackers. Arm prepares a new facing and clears what the last one learned; Start
 * resets the tracker and makes the next Step take its heading as the zero of the search limits.
 * Each Step adds up the turning done without a sighting, tests the two endings, and converts the
 * bearing, seen or supplied by SearchBearing, into a turn rate.
 */
#include "robot/controllers/face_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "robot/color_tracker.h"
#include "robot/config_file.h"
#include "robot/config_keys.h"
#include "robot/controllers/parameter_text.h"
#include "robot/controllers/wheel_speeds.h"
#include "robot/object_tracker.h"
#include "robot/report_text.h"

namespace orvo::robot {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Both lists need the closing null, where GetParameterName stops, and the name of the turn rate at
// index 2, which SetParameter binds to m_maxW.
constexpr const char* kFaceObjectNames[] = {"maxVelocity", "accelFactor", "maxW",
                                            "stopThreshold", "trackTime", nullptr};
constexpr const char* kFaceColorNames[] = {"maxVelocity", "accelFactor", "turnFactor",
                                           "stopThreshold", "trackTime", nullptr};

}  // namespace

FaceController::FaceController(const char* name, ConfigFile& config, const config::FaceKeys& keys,
                               double maxW, const char* const* parameterNames)
    : MotionController(name),
      m_parameterNames(parameterNames),
      m_maxVelocity(config.Read(keys.maxVelocity)),
      m_accelFactor(config.Read(keys.accelFactor)),
      m_stopThreshold(config.Read(keys.stopThreshold)),
      m_maxW(maxW),
      m_trackTime(config.Read(keys.trackTime)),
      m_firstStop(config.Read(keys.firstStop) * config::kDegree),
      m_secondStop(config.Read(keys.secondStop) * config::kDegree) {}

void FaceController::Arm(double threshold, double firstStop, double secondStop, double maxW,
                         double searchLimit) {
  m_curDir = 0;
  // The stops are cleared before the arguments are looked at, so the configured ones last only
  // until the first Arm; a threshold of 0 keeps the previous one.
  m_firstStop = m_secondStop = 0.0;
  m_started = m_everAcquired = false;
  if (threshold != 0.0) m_stopThreshold = threshold;
  if (firstStop != 0.0) m_firstStop = firstStop;
  if (secondStop != 0.0) m_secondStop = secondStop;
  m_maxW = maxW;
  m_searchLimit = searchLimit;
  m_fresh = true;
}

void FaceController::Start(RobotState*) {
  // Leaves m_everAcquired and m_rotated alone; these restart through Arm.
  m_started = false;
  ResetTracker();
}

bool FaceController::Halt(RobotState* state, RobotStatus status) {
  state->vL = state->vR = 0.0;
  state->aL = state->aR = kAccel;
  state->status = status;
  return true;
}

double FaceController::SearchBearing(const RobotState& state, const Sight& sight) {
  const double dtheta = WrapOnce(state.theta - m_initialTheta);
  // Direction 1 turns clockwise, -1 counterclockwise. The first call heads for the first stop,
  // then each limit reverses the turn: with stops -0.5 and 0.5 rad the direction is 1 until dtheta
  // is down to -0.5, then -1 until dtheta exceeds 0.5, then 1 again.
  if (m_firstStop == m_secondStop) {
    m_curDir = m_curDir < 0 && sight.bearing >= 0.0 ? -1 : 1;
  } else if (m_curDir == 0) {
    m_curDir = m_firstStop < 0.0 ? 1 : -1;
  } else if (m_firstStop < m_secondStop) {
    m_curDir = (m_curDir > 0 && dtheta > m_firstStop) ? 1 : (dtheta <= m_secondStop ? -1 : 1);
  } else {
    m_curDir = (m_curDir > 0 && dtheta > m_secondStop) ? 1 : (dtheta <= m_firstStop ? -1 : 1);
  }
  // This size of bearing makes the division in Step yield 1 or -1, which is the full m_maxW.
  return -m_curDir * kFullTurnBearing;
}

bool FaceController::Step(RobotState* state) {
  state->status = RS_EXECUTING;
  if (!m_started) {
    m_initialTheta = state->theta;
    m_started = true;
  }
  if (m_fresh) {
    m_lastTheta = state->theta;
    m_rotated = 0.0;
    m_fresh = false;
  }
  const Sight sight = Look(*state);
  m_bearing = sight.bearing;
  m_lastDetected = sight.found;

  // The turning since the last sighting; a sighting restarts the count from here.
  double turned = std::fabs(state->theta - m_lastTheta);
  // A heading that passes from 3.1 to -3.1 differs by 6.2, but the robot turned only about 0.08.
  // Turning counts without its sign, so sweeping back and forth also uses up the search limit.
  if (turned > std::numbers::pi) turned = 2.0 * std::numbers::pi - turned;
  m_lastTheta = state->theta;
  if (sight.found) {
    m_rotated = 0.0;
    m_everAcquired = true;
  } else {
    m_rotated += turned;
    if (m_rotated > m_searchLimit) return Halt(state, RS_FAILED);
  }
  // Needs a sighting since Arm, so that a small bearing reported before that cannot count as
  // success.
  if (m_everAcquired && std::fabs(sight.bearing) < m_stopThreshold) {
    return Halt(state, RS_SUCCESS);
  }
  const bool recent =
      static_cast<std::uint32_t>(state->timeStamp - sight.timeStamp) * 0.001 < m_trackTime;
  double bearing = sight.bearing;
  // Before the first sighting, a tracker time stamp younger than m_trackTime still steers by the
  // tracker's bearing; the sweep begins once it is older.
  if (!m_everAcquired && !recent) bearing = SearchBearing(*state, sight);
  m_bearing = bearing;
  // With m_maxW at 0.4, a bearing of 10 degrees gives 0.2 rad/s, and 20 degrees or more gives 0.4.
  // The absolute value keeps the bounds ordered for std::clamp when m_maxW is negative.
  const double w = std::clamp(bearing / kFullTurnBearing * m_maxW, -std::fabs(m_maxW),
                              std::fabs(m_maxW));
  SteerWheels(0.0, w, kAccel, kAccel, state);
  return true;
}

// The bearing is printed in degrees, the stops and initialTheta in radians.
void FaceController::Report(const RobotState*, std::string* text) {
  AppendReport(text, "bearing:  %lg\r\n", m_bearing * kRadToDeg);
  AppendReport(text, "lastDetected:  %d\r\n", m_lastDetected ? 1 : 0);
  AppendReport(text, "everAcquired:  %d\r\n", m_everAcquired ? 1 : 0);
  AppendReport(text, "maxVelocity:  %lg\r\n", m_maxVelocity);
  AppendReport(text, "accelFactor:  %lg\r\n", m_accelFactor);
  AppendReport(text, "maxW:  %lg\r\n", m_maxW);
  AppendReport(text, "stopThreshold:  %lg\r\n", m_stopThreshold);
  AppendReport(text, "trackTime:  %lg\r\n", m_trackTime);
  AppendReport(text, "firstStop:  %lg\r\n", m_firstStop);
  AppendReport(text, "secondStop:  %lg\r\n", m_secondStop);
  AppendReport(text, "initialTheta:  %lg\r\n", m_initialTheta);
  AppendReport(text, "curDir:  %lg\r\n", static_cast<double>(m_curDir));
}

const char* FaceController::GetParameterName(int index) const {
  for (int i = 0; m_parameterNames[i] != nullptr; ++i) {
    if (i == index) return m_parameterNames[i];
  }
  return nullptr;
}

int FaceController::SetParameter(const char* name, const char* text) {
  const NamedValue values[] = {{"maxVelocity", &m_maxVelocity},
                               {"accelFactor", &m_accelFactor},
                               {"maxW", &m_maxW},
                               {m_parameterNames[2], &m_maxW},
                               {"stopThreshold", &m_stopThreshold},
                               {"trackTime", &m_trackTime}};
  return SetNamedValue(Name().c_str(), values, name, text);
}

// ---- the two trackers ------------------------------------------------------------------------

FaceObjectController::FaceObjectController(const char* name, ConfigFile& config,
                                           ObjectTracker& tracker)
    : FaceController(name, config, config::kFaceObject,
                     config.Read(config::kFaceObjectTurnFactor), kFaceObjectNames),
      m_tracker(tracker) {}

FaceController::Sight FaceObjectController::Look(const RobotState& state) {
  const Pose pose{state.x, state.y, state.theta};
  const ObjectTrack track = m_tracker.Get(&pose);
  return {track.found, track.bearing, track.timeStamp};
}

void FaceObjectController::ResetTracker() { m_tracker.Reset(); }

// The turn rate starts at 10 degrees per second, until Arm or SetParameter replaces it.
FaceColorController::FaceColorController(const char* name, ConfigFile& config,
                                         ColorTracker& tracker)
    : FaceController(name, config, config::kFaceColor, 10.0 * config::kDegree, kFaceColorNames),
      m_tracker(tracker) {}

FaceController::Sight FaceColorController::Look(const RobotState&) {
  const ColorTrack track = m_tracker.Get();
  return {track.detected, track.bearing, track.timeStamp};
}

void FaceColorController::ResetTracker() { m_tracker.Reset(); }

}  // namespace orvo::robot
