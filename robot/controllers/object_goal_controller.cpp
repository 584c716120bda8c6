/*
 * Drives to the tracked object or keeps following it, depending on m_goto, and decides what to do
 * while it is out of sight. The setters give a command its stop, speeds and times; Start resets
 * the tracker and drops the last sighting. Step computes v and w from the tracked position, lets
 * the sight timing overrule them, then hands them to SteerWheels. m_lastSeen selects the timing: 0
 * means no sighting yet, anything else is the time a loss counts from.
 */
#include "robot/controllers/object_goal_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "robot/config_file.h"
#include "robot/config_keys.h"
#include "robot/controllers/parameter_text.h"
#include "robot/controllers/wheel_speeds.h"
#include "robot/hardware_log.h"
#include "robot/object_tracker.h"
#include "robot/report_text.h"

namespace orvo::robot {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr const char* kParameterNames[] = {"maxVelocity", "accelFactor",   "speedFactor",
                                           "turnFactor",  "stopDistance",  "stopThreshold",
                                           "trackTime"};

}  // namespace

SimpleController::SimpleController(const char* name, ConfigFile& config, ObjectTracker& tracker,
                                   bool gotoFlag)
    : MotionController(name), m_tracker(tracker), m_goto(gotoFlag) {
  const config::ObjectGoalKeys& keys = gotoFlag ? config::kGotoObject : config::kFollowObject;
  m_stopDistance = config.Read(keys.stopDistance);
  m_accelFactor = config.Read(keys.accelFactor);
  m_speedFactor = config.Read(keys.speedFactor);
  m_turnFactor = config.Read(keys.turnFactor);
  m_stopThreshold = config.Read(keys.stopThreshold);
  m_trackTime = config.Read(keys.trackTime);
}

void SimpleController::SetStop(double stopDistance, double stopThreshold) {
  if (stopDistance != 0.0) m_stopDistance = stopDistance;
  if (stopThreshold != 0.0) m_stopThreshold = stopThreshold;
}

void SimpleController::SetSpeeds(double maxV, double maxW) {
  if (maxV != 0.0) m_maxV = maxV;
  // Taken even when 0, which leaves the robot no turning except the search.
  m_maxW = maxW;
}

void SimpleController::SetTimes(double lostTimeout, double searchTime, std::uint32_t now) {
  m_lostTimeout = lostTimeout;
  m_searchTime = searchTime;
  m_lastSeen = 0;
  m_startTime = now;
}

// Setting both makes Step count a loss from now, with the full m_lostTimeout ahead.
void SimpleController::Reacquire(std::uint32_t now) { m_startTime = m_lastSeen = now; }

// The time a missing sighting counts from: the last sighting, but not before the command began
// (the command's new object name leaves the tracker without one).
std::uint32_t SimpleController::SightingAge(std::uint32_t sighting) const {
  // Returns a timer value, not a duration: for a start at 10000, a sighting at 9000 gives 10000
  // and one at 12000 gives 12000. The signed difference keeps the order across a timer wrap.
  return static_cast<std::int32_t>(sighting - m_startTime) > 0 ? sighting : m_startTime;
}

void SimpleController::Start(RobotState*) {
  m_tracker.Reset();
  m_lastSeen = 0;
}

bool SimpleController::Step(RobotState* state) {
  state->status = RS_EXECUTING;
  const Pose pose{state->x, state->y, state->theta};
  const ObjectTrack track = m_tracker.Get(&pose);

  m_distanceError = track.distance - m_stopDistance;
  m_bearing = WrapAngle(std::atan2(track.y - state->y, track.x - state->x) - state->theta);
  m_targetX = track.x;
  m_targetY = track.y;

  double forward = std::clamp(m_distanceError / kFullSpeedDistance, -1.0, 1.0);
  // The floor keeps the robot moving over the last stretch, where the proportional speed would
  // fade out; an error of exactly 0 stays 0.
  if (forward > 0.0 && forward < kMinForward) forward = kMinForward;
  if (forward < 0.0 && forward > -kMinForward) forward = -kMinForward;
  double v = m_maxV * forward;
  // For the report: this step's share of m_maxV, from -1 to 1. m_turnFactor holds the same for
  // m_maxW.
  m_speedFactor = forward;
  const double turn = std::clamp(m_bearing / kFullTurnBearing, -1.0, 1.0);
  double w = m_maxW * turn;
  m_turnFactor = turn;
  HwLog("SimpleController bearing  tx,ty,td: %0.2f  %0.2f,%0.2f,%0.2f\n", m_bearing * kRadToDeg,
        track.x, track.y, track.distance);

  bool reached = std::fabs(m_distanceError) <= m_stopThreshold;
  // Only goto_object can succeed, and only with the object in view. The return skips the sight
  // timing and takes the accelerations from the current wheel velocities, not the usual 50.
  if (reached && m_goto && track.found) {
    state->vL = state->vR = 0.0;
    state->aL = state->curVelL;
    state->aR = state->curVelR;
    state->status = RS_SUCCESS;
    return true;
  }
  // Following stands still within the threshold but keeps w, so the robot goes on facing the
  // object.
  if (reached && !m_goto) v = 0.0;
  // goto_object within reach but without a current sighting goes straight to the timing.
  if (!(reached && m_goto) && track.found) m_lastSeen = track.timeStamp;

  // ---- sight timing ----------------------------------------------------------------------------
  const auto search = [&] {
    // The side is chosen once and kept; taking the sign of w each cycle could reverse the turn as
    // the bearing changes.
    if (m_searchW == 0.0) m_searchW = w < 0.0 ? -kSearchW : kSearchW;
    v = 0.0;
    w = m_searchW;
  };
  if (m_lastSeen != 0) {
    // A sighting stamped later than the state is skipped, as the unsigned difference below would
    // be huge.
    if (static_cast<std::int32_t>(state->timeStamp - m_lastSeen) > 0) {
      const double e = (state->timeStamp - m_lastSeen) * 0.001;
      // With a track time of 0.5 and a time-out of 10 s, a sighting 0.3 s old changes nothing, 0.7
      // s stops or searches, and 11 s fails. RS_LOST_TARGET is set only when searching.
      if (e > m_lostTimeout) {
        state->status = RS_FAILED;
        v = w = 0.0;
      } else if (e > m_trackTime) {
        if (e > kLostSearchAfter) {
          state->status = RS_LOST_TARGET;
          search();
        } else {
          v = w = 0.0;
        }
      }
    }
  } else {
    const double e = static_cast<std::uint32_t>(state->timeStamp - m_startTime) * 0.001;
    // With a search time of 20 and a lost time-out of 5, this fails after 25 s. Here
    // RS_LOST_TARGET is reported even during the stop before the search.
    if (e > m_searchTime + m_lostTimeout) {
      state->status = RS_FAILED;
      v = w = 0.0;
    } else if (static_cast<std::uint32_t>(state->timeStamp - SightingAge(track.timeStamp)) *
                   0.001 >
               m_trackTime) {
      state->status = RS_LOST_TARGET;
      if (e > kFirstSearchAfter) {
        search();
      } else {
        v = w = 0.0;
      }
    }
  }

  SteerWheels(v, w, 50.0, 50.0, state);
  HwLog("SimpleController v,w  l,r: %0.4f,%04f  %0.4f,%04f\n", v, w, state->vL, state->vR);
  // The search turn survives only while searching.
  if (v != 0.0 || std::fabs(w) != kSearchW) m_searchW = 0.0;
  return true;
}

void SimpleController::Report(const RobotState*, std::string* text) {
  AppendReport(text, "velocity:  %lg\r\n", 0.0);
  AppendReport(text, "distance:  %lg\r\n", m_distanceError);
  AppendReport(text, "bearing:  %lg\r\n", m_bearing * kRadToDeg);
  AppendReport(text, "x:  %0.2lf\r\n", m_targetX);
  AppendReport(text, "y:  %0.2lf\r\n\r\n", m_targetY);
  AppendReport(text, "maxV:  %lg\r\n", m_maxV);
  AppendReport(text, "maxW:  %lg\r\n", m_maxW);
  AppendReport(text, "accelFactor:  %lg\r\n", m_accelFactor);
  AppendReport(text, "speedFactor:  %lg\r\n", m_speedFactor);
  AppendReport(text, "turnFactor:  %lg\r\n", m_turnFactor);
  AppendReport(text, "stopDistance:  %lg\r\n", m_stopDistance);
  AppendReport(text, "stopThreshold:  %lg\r\n", m_stopThreshold);
  AppendReport(text, "trackTime:  %lg\r\n", m_trackTime);
}

const char* SimpleController::GetParameterName(int index) const {
  return ListedName(kParameterNames, index);
}

int SimpleController::SetParameter(const char* name, const char* text) {
  // The listed maxVelocity and the report's maxV set the same member.
  const NamedValue values[] = {
      {"maxV", &m_maxV},           {"maxVelocity", &m_maxV},          {"maxW", &m_maxW},
      {"accelFactor", &m_accelFactor}, {"speedFactor", &m_speedFactor}, {"turnFactor", &m_turnFactor},
      {"stopDistance", &m_stopDistance}, {"stopThreshold", &m_stopThreshold},
      {"trackTime", &m_trackTime}};
  return SetNamedValue(Name().c_str(), values, name, text);
}

}  // namespace orvo::robot
