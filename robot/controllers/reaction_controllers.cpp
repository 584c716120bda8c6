/*
 * Computes wheel commands for the short manoeuvres after a collision or around an obstacle. Each
 * Step fills in the status, wheel velocities and accelerations of the state it is given and
 * returns true; the end of a manoeuvre shows in the status alone. Bumping and target marking time
 * themselves from a start stamp set by SetGoal or SetTimeout, while avoidance carries its side and
 * last turn rate from step to step.
 */
#include "robot/controllers/reaction_controllers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "robot/controllers/wheel_speeds.h"
#include "robot/robot_sensors.h"
#include "robot/target_record.h"

namespace orvo::robot {

// ---- bump ------------------------------------------------------------------------------------

BumpController::BumpController(const char* name, const platform::MonotonicClock& clock)
    : MotionController(name), m_clock(clock) {}

void BumpController::SetGoal(double curVelL, double curVelR) {
  m_reverseL = -curVelL;
  m_reverseR = -curVelR;
  m_startTime = m_clock.TimerMs();
}

// Clears the goal and its start time, so SetGoal has to come after Start, not before.
void BumpController::Start(RobotState*) {
  m_reverseL = m_reverseR = 0.0;
  m_startTime = 0;
}

bool BumpController::Step(RobotState* state) {
  state->status = RS_REACTING_TO_COLLISION;
  state->aL = state->aR = kAccel;
  // The unsigned 32-bit difference stays right when the millisecond timer wraps past its maximum
  // between the two readings.
  if (static_cast<std::uint32_t>(m_clock.TimerMs() - m_startTime) <= kBackOffMs) {
    state->vL = m_reverseL;
    state->vR = m_reverseR;
    return true;
  }
  state->vL = state->vR = 0.0;
  state->status = RS_COLLIDED;
  return true;
}

// ---- obstacle --------------------------------------------------------------------------------

ObstacleController::ObstacleController(const char* name) : MotionController(name) {}

void ObstacleController::Start(RobotState*) {
  m_side = 0;
  m_lastTurn = 0.0;
  m_driveAhead = false;
}

bool ObstacleController::Step(RobotState* state) {
  state->status = RS_AVOIDING;
  double speed = 0.0;
  double turn = 0.0;  // [deg/s]
  const bool obstacle = m_sensor != nullptr && m_sensor->GetSteering(&speed, &turn);
  // An obstacle in view cancels driving ahead, so the next free floor begins with turning on again
  // until SetDriveAhead(true).
  if (obstacle) m_driveAhead = false;
  if (obstacle && turn != 0.0) {
    if (m_side == 0) m_side = turn > 0.0 ? 1 : -1;
    m_lastTurn = std::fabs(turn);
    // Only the size of the detector's turn is used after the first one: with side +1, a word of
    // -15 degrees/s still turns at +15.
    turn = m_side * m_lastTurn;
  } else if (!obstacle && m_side != 0 && !m_driveAhead) {
    // The floor is free again; the control step lets it turn on a little before it drives
    // ahead by the detector's word.
    speed = 0.0;
    turn = m_side * m_lastTurn;
  }
  SteerWheels(speed, turn * std::numbers::pi / 180.0, kAccel, kAccel, state);
  return true;
}

// ---- target_marker ---------------------------------------------------------------------------

TargetMarking::TargetMarking(const char* name, TargetRecord& record,
                             const platform::MonotonicClock& clock)
    : MotionController(name), m_record(record), m_clock(clock) {}

void TargetMarking::SetTimeout(double seconds) {
  m_timeout = seconds;
  m_startTime = m_clock.TimerMs();
}

void TargetMarking::SetSpeeds(double linear, double angular) {
  if (linear != 0.0) m_linear = linear;
  if (angular != 0.0) m_maxW = angular;
}

// Leaves the start time alone, so the turn-only time keeps counting from SetTimeout.
void TargetMarking::Start(RobotState*) {}

bool TargetMarking::Step(RobotState* state) {
  state->status = RS_REACQUIRING;
  const TargetPosition target = m_record.Get();
  const double bearing =
      WrapAngle(std::atan2(target.y - state->y, target.x - state->x) - state->theta);
  // Tested before the turn-only time, so a robot that already faces the target succeeds on its
  // first step.
  if (std::fabs(bearing) <= kDoneBearing) {
    state->vL = state->vR = 0.0;
    state->aL = state->aR = kAccel;
    state->status = RS_SUCCESS;
    return true;
  }
  const double w = std::clamp(bearing / kFullTurnBearing * m_maxW, -kFullTurnBearing,
                              kFullTurnBearing);
  const bool turnOnly =
      static_cast<std::uint32_t>(m_clock.TimerMs() - m_startTime) * 0.001 <= kTurnOnlyTime;
  SteerWheels(turnOnly ? 0.0 : m_linear, w, kAccel, kAccel, state);
  return true;
}

}  // namespace orvo::robot
